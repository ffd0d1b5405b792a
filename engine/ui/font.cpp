/*
 * Finds font files through fontconfig, opens them with FreeType and turns characters into glyph
 * entries whose pixels are packed into a shared atlas. The first call that needs a font loads the
 * file list, taking the result of the search begun ahead if there is one. glyph() and notdef()
 * only measure and cache an entry; raster() later draws its pixels and records their place. Each
 * entry remembers the atlas generation it was drawn in, so emptying the atlas outdates them all at
 * once. When the atlas is full, raster() fails until beginAtlasFrame() clears it.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <cstring>
#include <future>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "engine/core/background.h"
#include "engine/core/log.h"

namespace nw {

// Malformed input never stops the decoding: a bad byte gives one U+FFFD and the scan resumes at
// the very next byte, so a valid character after it is still read.
void decodeUtf8(std::string_view s, std::vector<char32_t>& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The lead byte keeps only its payload bits, and each continuation byte adds six more. For
        // E2 82 AC the length is 3 and cp goes 0x2, 0x82, 0x20AC.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] >> 6) != 2) ok = false;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are broken too.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by length: C0 AF decodes to 0x2F, below the 0x80 that two bytes must
        // reach, so it is refused.
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
}

namespace {

// A failed start leaves lib null, which ensureLoaded() checks before it fills in any file.
struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&lib)) lib = nullptr;
    }
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
    FtLibrary(const FtLibrary&) = delete;
    FtLibrary& operator=(const FtLibrary&) = delete;
};

struct FtFace {
    FT_Face face = nullptr;
    int size = 0;  // the pixel size last set
    bool boldFace = false;
    std::string file;
    FtFace() = default;
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;
    ~FtFace() {
        if (face) FT_Done_Face(face);
    }
    // A FreeType face has one current size, shared by every entry that uses it, so callers set
    // theirs before each load; repeating the same size costs nothing.
    void setSize(int px) {
        if (size == px) return;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
        size = px;
    }
};

struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

// A pattern may carry several family names, so each is compared, ignoring case, until the index
// runs out.
bool sameFamily(FcPattern* m, const char* family) {
    FcChar8* f = nullptr;
    for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &f) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(f), family) == 0) return true;
    return false;
}

}  // namespace

// Face slots: the chains below name them.
enum : int { kRegular = 0, kBold = 1, kCjk = 2, kHangul = 3, kFaceCount = 4 };

// What fontconfig offers for each slot: the file, and whether it is the family asked for.
// Touches nothing of the font set's, so it may run on another thread while the game starts.
struct FontSet::Found {
    std::string file[kFaceCount];
    bool exact[kFaceCount] = {};
};

struct FontSet::Impl {
    // Declared before the faces so that it is destroyed after them: FT_Done_FreeType also frees
    // the library's open faces, and closing one afterwards would free it twice.
    FtLibrary ft;
    // Each slot's file is found at start; the face is opened the first time the slot is
    // asked for a glyph, so that a game in a Latin script never opens the large fallbacks.
    std::string files[kFaceCount];
    std::unique_ptr<FtFace> faces[kFaceCount];
    bool opened[kFaceCount] = {};
    Log* log = nullptr;
    bool loaded = false;
    std::future<Found> ahead;  // the files, looked for while the game starts (findFilesAhead)

    FtFace* face(int i) {
        if (!opened[i]) {
            // Set before the attempt, so a file that fails to open is not tried again at each
            // lookup; the slot then stays null and the chains pass over it.
            opened[i] = true;
            if (!files[i].empty()) open(i);
        }
        return faces[i] && faces[i]->face ? faces[i].get() : nullptr;
    }
    void open(int slot) {
        auto face = std::make_unique<FtFace>();
        face->file = files[slot];
        if (FT_New_Face(ft.lib, face->file.c_str(), 0, &face->face)) {
            face->face = nullptr;
            log->warnOnce("ui.fontfile." + face->file, "cannot open font file " + face->file);
            return;
        }
        face->boldFace = (face->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        faces[slot] = std::move(face);
    }
};

FontSet::FontSet(Log& log) : impl_(std::make_unique<Impl>()), log_(log) {
    impl_->log = &log;
}
// Defined here because Impl is a complete type only from this point on.
FontSet::~FontSet() = default;

namespace {

struct Want {
    int slot;
    const char* query;
    const char* family;
    const char* package;
};
constexpr Want kWant[] = {
    {kRegular, "DejaVu Sans:style=Book", "DejaVu Sans", "fonts-dejavu-core"},
    {kBold, "DejaVu Sans:style=Bold", "DejaVu Sans", "fonts-dejavu-core"},
    {kCjk, "Droid Sans Fallback", "Droid Sans Fallback", "fonts-droid-fallback"},
    // Debian's Droid Sans Fallback has kana and ideographs but no Hangul syllables.
    {kHangul, "NanumGothic", "NanumGothic", "fonts-nanum"},
};

}  // namespace

// Fontconfig answers with its nearest match even when the wanted family is absent, so a file alone
// proves nothing and `exact` records whether the family is really there. The path belongs to the
// match pattern and is copied out before that is destroyed.
FontSet::Found FontSet::findFiles() {
    Found found;
    std::unique_ptr<FcConfig, FcConfigDeleter> cfg(FcInitLoadConfigAndFonts());
    if (!cfg) return found;
    for (const Want& w : kWant) {
        FcPatternPtr pat(FcNameParse(reinterpret_cast<const FcChar8*>(w.query)));
        if (!pat) continue;
        FcConfigSubstitute(cfg.get(), pat.get(), FcMatchPattern);
        FcDefaultSubstitute(pat.get());
        FcResult res = FcResultNoMatch;
        FcPatternPtr match(FcFontMatch(cfg.get(), pat.get(), &res));
        FcChar8* f = nullptr;
        if (match && FcPatternGetString(match.get(), FC_FILE, 0, &f) == FcResultMatch) {
            found.file[w.slot] = reinterpret_cast<const char*>(f);
            found.exact[w.slot] = sameFamily(match.get(), w.family);
        }
    }
    return found;
}

void FontSet::findFilesAhead() {
    // A second call, or one after loading, does nothing.
    if (impl_->loaded || impl_->ahead.valid()) return;
    impl_->ahead = startBehindTheGame(&FontSet::findFiles);
}

void FontSet::ensureLoaded() {
    if (impl_->loaded) return;
    // Set first, so loading is attempted once even if FreeType is missing. In that case no slot
    // gets a file, glyph() gives -1 and line() uses its estimated metrics.
    impl_->loaded = true;
    entries_.reserve(512);
    byChar_.reserve(1024);
    // Waits here if the search begun ahead has not finished.
    const Found found = impl_->ahead.valid() ? impl_->ahead.get() : findFiles();
    if (!impl_->ft.lib) {
        log_.warnOnce("ui.freetype", "FreeType did not start; on-screen text is not drawn");
        return;
    }
    for (const Want& w : kWant) {
        const std::string& file = found.file[w.slot];
        const bool exact = found.exact[w.slot];
        if (!exact)
            log_.warnOnce(std::string("ui.font.") + w.family,
                          std::string("font \"") + w.family + "\" not found (install " + w.package +
                              (file.empty() ? std::string(")") : "); text falls back to " + file));
        if (file.empty()) continue;
        // Do not open the same file twice as a fallback for another slot.
        bool dup = false;
        for (int i = 0; i < w.slot; ++i)
            if (impl_->files[i] == file) dup = true;
        // If NanumGothic is absent and fontconfig offers the regular slot's file instead, the
        // Hangul slot stays empty, as that face is already in the chain. kWant runs in slot order,
        // so looking at the earlier slots is enough.
        if (dup && !exact) continue;
        impl_->files[w.slot] = file;
    }
    // The regular face at once: a file that will not open is told at start, as before.
    impl_->face(kRegular);
}

bool FontSet::anyFont() {
    ensureLoaded();
    for (int i = 0; i < kFaceCount; ++i)
        if (impl_->face(i)) return true;
    return false;
}

namespace {
// Which faces to try, in order, for regular and bold text.
constexpr int kRegularChain[] = {kRegular, kCjk, kHangul, kBold};
// Bold text falls back to the regular face before the others; glyph() then marks the entry for
// emboldening.
constexpr int kBoldChain[] = {kBold, kRegular, kCjk, kHangul};
}  // namespace

// Both chains hold the same four slots, so the answer serves bold text too. A character that no
// face has makes every slot open.
bool FontSet::hasGlyph(char32_t ch) {
    ensureLoaded();
    for (int f : kRegularChain)
        if (FtFace* face = impl_->face(f); face && FT_Get_Char_Index(face->face, ch)) return true;
    return false;
}

// Returns an index into entries_, or -1 when no face can supply the character. The key packs
// weight, size and character: a bold 'A' at 16 pixels is 0x8000001000000041.
int FontSet::glyph(char32_t ch, int pixelSize, bool bold) {
    const std::uint64_t key =
        (bold ? 1ull << 63 : 0) | (static_cast<std::uint64_t>(pixelSize) << 32) | ch;
    if (auto it = byChar_.find(key); it != byChar_.end()) return it->second;
    ensureLoaded();
    int found = -1;
    for (int f : bold ? kBoldChain : kRegularChain) {
        FtFace* face = impl_->face(f);
        if (!face) continue;
        const FT_UInt gi = FT_Get_Char_Index(face->face, ch);
        if (!gi) continue;
        face->setSize(pixelSize);
        if (FT_Load_Glyph(face->face, gi, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT)) continue;
        GlyphEntry e;
        // The low byte holds the slot, which raster() masks out again with 0xff.
        e.face = f | ((bold && !face->boldFace) ? 0x100 : 0);  // 0x100: embolden when drawn
        e.index = gi;
        e.pixelSize = pixelSize;
        // FreeType gives the advance in 64ths of a pixel.
        e.advance = static_cast<float>(face->face->glyph->advance.x) / 64.0f;
        // The same amount by which raster() thickens the outline, so emboldened letters keep their
        // spacing: 1 pixel up to size 24, 2 at size 48.
        if (e.face & 0x100) e.advance += std::max(1.0f, pixelSize / 24.0f);
        found = static_cast<int>(entries_.size());
        entries_.push_back(e);
        break;
    }
    // A miss is stored as well, so an unsupported character walks the chain only once per size and
    // weight.
    byChar_.emplace(key, found);
    return found;
}

// Glyph 0 is what a font shows for characters it lacks. It is cached under 0x110000, one past the
// last Unicode code point, so it cannot clash with a decoded character.
int FontSet::notdef(int pixelSize) {
    const std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | 0x110000u;
    if (auto it = byChar_.find(key); it != byChar_.end()) return it->second;
    ensureLoaded();
    int found = -1;
    for (int f : kRegularChain) {
        FtFace* face = impl_->face(f);
        if (!face) continue;
        face->setSize(pixelSize);
        if (FT_Load_Glyph(face->face, 0, FT_LOAD_DEFAULT)) continue;
        GlyphEntry e;
        e.face = f;
        e.pixelSize = pixelSize;
        e.advance = static_cast<float>(face->face->glyph->advance.x) / 64.0f;
        found = static_cast<int>(entries_.size());
        entries_.push_back(e);
        break;
    }
    byChar_.emplace(key, found);
    return found;
}

// Metrics come from the first face in the chain that opens, whatever fallback faces the text
// itself may use. The descent is negative; with no face at all, size 20 gives 16, -4 and 24.
FontLine FontSet::line(int pixelSize, bool bold) {
    ensureLoaded();
    for (int f : bold ? kBoldChain : kRegularChain) {
        FtFace* face = impl_->face(f);
        if (!face) continue;
        face->setSize(pixelSize);
        const FT_Size_Metrics& m = face->face->size->metrics;
        return FontLine{m.ascender / 64.0f, m.descender / 64.0f, m.height / 64.0f};
    }
    const float px = static_cast<float>(pixelSize);
    return FontLine{px * 0.8f, -px * 0.2f, px * 1.2f};
}

void FontSet::setAtlas(PutGlyph put, std::function<void()> clear,
                       std::function<void(int rows)> grow) {
    put_ = std::move(put);
    clear_ = std::move(clear);
    grow_ = std::move(grow);
    // A new atlas: every glyph goes into it again.
    rows_ = kFirstAtlasRows;
    shelfX_ = shelfY_ = 1;
    shelfH_ = 0;
    // No entry's `rastered` matches the new number, so raster() draws each again without a walk
    // over entries_.
    ++generation_;
    full_ = false;
}

// Clearing waits for the start of a frame because doing it within raster() would wipe glyphs whose
// places the current frame has already used. The height reached by growing is kept.
void FontSet::beginAtlasFrame() {
    if (!full_) return;
    // Out of room: start the atlas afresh; this frame draws every glyph again.
    if (clear_) clear_();
    shelfX_ = shelfY_ = 1;
    shelfH_ = 0;
    ++generation_;
    full_ = false;
}

// True means the entry's pixels and place are valid in the present atlas. On false the entry is
// left untouched and must not be drawn from.
bool FontSet::raster(int i) {
    GlyphEntry& e = entries_[i];
    if (e.rastered == generation_) return true;
    if (full_) return false;
    FtFace* face = impl_->face(e.face & 0xff);
    if (!face) return false;
    face->setSize(e.pixelSize);
    if (FT_Load_Glyph(face->face, e.index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT)) return false;
    FT_GlyphSlot slot = face->face->glyph;
    if ((e.face & 0x100) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Outline units are 64ths of a pixel, so size 48 gives 2 pixels, or 128.
        const FT_Pos strength = static_cast<FT_Pos>(std::max(1.0f, e.pixelSize / 24.0f) * 64);
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT)) return false;
    const FT_Bitmap& bm = slot->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // Glyphs fill shelves from left to right with one clear texel between neighbours, so filtering
    // does not pick up the next glyph. A new shelf starts below the tallest glyph of the last:
    // from row 1 with height 14, at row 16.
    if (shelfX_ + w + 1 > kAtlasSize) {
        shelfX_ = 1;
        shelfY_ += shelfH_ + 1;
        shelfH_ = 0;
    }
    // Doubles as often as the glyph needs, up to kAtlasSize. With 256 rows, a 20-row glyph at row
    // 250 needs 271, so the atlas grows to 512.
    while (shelfY_ + h + 1 > rows_ && rows_ < kAtlasSize) {
        const int rows = std::min(rows_ * 2, kAtlasSize);
        if (grow_) grow_(rows);  // while atlasRows() still tells the old height
        rows_ = rows;
    }
    // Still no room at full height: later glyphs not yet in the atlas are refused too, until
    // beginAtlasFrame() empties it.
    if (shelfY_ + h + 1 > rows_ || w + 2 > kAtlasSize) {
        full_ = true;
        return false;
    }
    // FreeType's rows are `pitch` bytes apart, which may exceed the width, so they are copied into
    // a tightly packed block for the upload.
    scratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(&scratch_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)],
                    bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch,
                    static_cast<std::size_t>(w));
    // A space has no pixels to upload but is still marked as rastered below, so it counts as done.
    if (put_ && w > 0 && h > 0) put_(shelfX_, shelfY_, w, h, scratch_.data());
    e.left = slot->bitmap_left;
    e.top = slot->bitmap_top;
    e.width = w;
    e.height = h;
    e.atlasX = shelfX_;
    e.atlasY = shelfY_;
    e.rastered = generation_;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

}  // namespace nw
