#pragma once
// Text for the user interface: fonts found through fontconfig, glyphs through FreeType,
// picked per character from a fallback chain (DejaVu Sans for Latin, Cyrillic and Polish,
// Droid Sans Fallback for Japanese, NanumGothic for Korean), and a glyph atlas the batcher
// uploads.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace nw {

class Log;

// Decodes UTF-8; a broken sequence gives U+FFFD and decoding goes on at the next byte.
void decodeUtf8(std::string_view s, std::vector<char32_t>& out);

// A glyph of one face at one pixel size: metrics for layout, and its place in the atlas
// once it has been drawn there.
struct GlyphEntry {
    int face = 0;
    std::uint32_t index = 0;  // glyph index in the face
    int pixelSize = 0;
    float advance = 0;  // pixels
    // Atlas placement (valid when rastered == atlasGeneration of the font set).
    int left = 0, top = 0;  // bitmap offset from the pen: x right, top above the baseline
    int width = 0, height = 0;
    int atlasX = 0, atlasY = 0;
    unsigned rastered = 0;
};

struct FontLine {
    float ascender = 0, descender = 0, height = 0;  // pixels; descender is negative
};

class FontSet {
  public:
    // The glyph atlas is this wide and starts a quarter as tall; it doubles its rows (up to
    // square) when a glyph does not fit, before it is ever cleared.
    static constexpr int kAtlasSize = 1024, kFirstAtlasRows = 256;

    explicit FontSet(Log& log);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Finds and opens the fonts the first time text is needed. Missing fonts are reported
    // once; text then draws with what there is.
    void ensureLoaded();
    // Starts looking for the font files on a thread of its own (reading the system's font
    // configuration takes some milliseconds), for ensureLoaded to take; the faces are still
    // opened, and anything missing told, on the caller's thread.
    void findFilesAhead();
    bool anyFont();

    // The glyph for a character at a pixel size: index into entries(), or -1 when no font has
    // it (the caller then uses notdef()). Cached; no allocation once a glyph has been seen.
    int glyph(char32_t ch, int pixelSize, bool bold);
    int notdef(int pixelSize);
    bool hasGlyph(char32_t ch);
    FontLine line(int pixelSize, bool bold);
    const GlyphEntry& entry(int i) const { return entries_[i]; }

    // The atlas lives where it is drawn from (the interface's GL texture): `put` writes a
    // glyph's coverage (w by h bytes, rows from the top) at x, y; `clear` empties it all;
    // `grow` makes it `rows` tall, keeping what it holds where it is.
    using PutGlyph = std::function<void(int x, int y, int w, int h, const std::uint8_t* px)>;
    void setAtlas(PutGlyph put, std::function<void()> clear, std::function<void(int rows)> grow);
    int atlasRows() const { return rows_; }
    // Draws the glyph into the atlas if it is not there yet. False when the atlas is full:
    // the atlas is then cleared at the next beginAtlasFrame() and glyphs drawn again.
    bool raster(int entryIndex);
    void beginAtlasFrame();
    unsigned atlasGeneration() const { return generation_; }
    std::size_t glyphCount() const { return entries_.size(); }

  private:
    struct Impl;
    struct Found;
    static Found findFiles();
    std::unique_ptr<Impl> impl_;
    Log& log_;
    std::vector<GlyphEntry> entries_;
    std::unordered_map<std::uint64_t, int> byChar_;  // (bold, size, char) -> entry
    PutGlyph put_;
    std::function<void()> clear_;
    std::function<void(int)> grow_;
    int rows_ = kFirstAtlasRows;
    std::vector<std::uint8_t> scratch_;  // one glyph's coverage, rows packed
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    unsigned generation_ = 1;
    bool full_ = false;
};

}  // namespace nw
