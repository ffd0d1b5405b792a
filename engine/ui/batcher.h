#pragma once
// The interface's 2D batcher: GL 3.3 core programs (kept to what GLSL ES 3.00 also accepts),
// a sprite atlas and a glyph atlas, and one upload of the frame's triangles. Colours are
// premultiplied by alpha before they reach the GPU so that filtered edges do not fringe.
// Each kind of quad has its own program, so that a pixel samples at most one atlas and a
// plain rectangle none: on a software rasteriser a texture fetch is most of a pixel's cost,
// and a shader runs both sides of a branch.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/screen_tint.h"

namespace nw {

class BuildCache;
class Log;

struct UiVertex {
    float x, y;  // screen pixels, origin bottom left
    float u, v;
    std::uint8_t rgba[4];  // premultiplied
    float mode;            // a UiBatcher::Mode: what colours the pixel besides rgba
};

// Owns one GL object name and deletes it with the matching call.
class GlName {
  public:
    using Deleter = void (*)(unsigned);
    GlName() = default;
    GlName(unsigned id, Deleter del) : id_(id), del_(del) {}
    GlName(GlName&& o) noexcept : id_(o.id_), del_(o.del_) { o.id_ = 0; }
    GlName& operator=(GlName&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = o.id_, del_ = o.del_;
            o.id_ = 0;
        }
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    ~GlName() { reset(); }
    void reset() {
        if (id_ && del_) del_(id_);
        id_ = 0;
    }
    unsigned get() const { return id_; }

  private:
    unsigned id_ = 0;
    Deleter del_ = nullptr;
};

class UiBatcher {
  public:
    // What a vertex's pixels take their colour from, besides the vertex colour.
    enum Mode { kSprite = 0, kGlyph = 1, kPlain = 2, kModes = 3 };

    // Whether a GL context is current on this thread.
    static bool contextCurrent();

    // Compiles the programs (or takes their binaries from the cache, which may be null) and
    // makes the buffers and the two atlas textures, of the widths and rows given. False (with
    // a warning) when the driver refuses.
    bool init(Log& log, BuildCache* cache, int spriteWidth, int spriteRows, int glyphWidth,
              int glyphRows);
    // Links the programs only, so that the cache keeps their binaries (the build fills the
    // cache that ships with the game this way).
    static bool bakePrograms(Log& log, BuildCache* cache);
    bool ready() const { return programs_[kModes - 1].get() != 0; }
    // Deletes every GL object (in reverse order of creation).
    void release();

    // The atlases live in their textures only: clear* makes a whole atlas transparent black
    // (no coverage), upload* writes a w by h block of pixels (RGBA8; coverage bytes) at x, y.
    void clearSprites();
    // Make an atlas `rows` tall, keeping the pixels it holds at their places; the rows added
    // are clear.
    void growSprites(int rows);
    void growGlyphs(int rows);
    void uploadSpriteRect(int x, int y, int w, int h, const std::uint8_t* rgba);
    void clearGlyphs();
    void uploadGlyphRect(int x, int y, int w, int h, const std::uint8_t* coverage);
    // Draws the triangles over whatever is on the screen, in their order (one draw call per
    // run of the same mode), leaving depth, cull, blend and scissor state as it found them.
    void draw(const std::vector<UiVertex>& verts, vec2 screen);
    // Paints the whole screen one colour (8-bit, premultiplied), as an opaque quad over it
    // would.
    void clear(const std::array<std::uint8_t, 4>& rgba, vec2 screen);

  private:
    GlName programs_[kModes], vao_, vbo_, spriteTex_, glyphTex_;
    int uScreen_[kModes] = {-1, -1, -1};
    std::size_t vboBytes_ = 0;
    int spriteWidth_ = 0, spriteRows_ = 0, glyphWidth_ = 0, glyphRows_ = 0;
};

// A frame's triangles in fewer runs of one mode, so that the batcher switches programs less
// (each switch costs the software rasteriser's driver tens of microseconds): a quad (or a lone
// triangle) joins an earlier run of its mode when it overlaps nothing drawn between, else goes
// after the last thing it overlaps. Whatever overlaps keeps its order, so the pixels are the
// same.
class UiRunOrder {
  public:
    // `verts` as UiBatcher draws them, on a screen of that size, into `out`.
    void order(const std::vector<UiVertex>& verts, int width, int height,
               std::vector<UiVertex>& out);
    // How many runs the last order made.
    int runs() const { return static_cast<int>(runs_.size()); }

  private:
    struct Item {
        std::size_t first, count;
        ScreenTint::Box reach;
        int next;  // the next item of its run, -1 at the end
    };
    struct Run {
        int mode;
        ScreenTint::Box reach;  // round every item in it
        int head, tail;
    };
    bool overlaps(const Run& r, const ScreenTint::Box& b) const;
    std::vector<Item> items_;
    std::vector<Run> runs_;
};

// Which of a frame's quads the renderer may blend into the 3D picture instead (ScreenTint):
// the first large plain rectangles (a dimmer, a panel's one-colour middle) and the smaller
// ones after them (the buttons' middles on the panel), with keep boxes
// round whatever is drawn before one of them over its place, and the vertices left to draw
// when it did.
class UiTintPlanner {
  public:
    // The first rectangles taken cover at least this share of the screen each, at most
    // kMaxLarge of them (a dimmer, a panel's middle); after them, smaller ones are taken too
    // (the arms of that middle, the one-colour middles of the buttons on it) down to the
    // later share, as many as the tint holds.
    static constexpr int kMinShareDenominator = 8, kMaxLarge = 2, kMinLaterShareDenominator = 128;

    // Plans `tint` for `verts` (triangles in draw order, quads as UiBatcher draws them) on a
    // screen of that size; tint.rects is 0 when there is nothing to take.
    void plan(const std::vector<UiVertex>& verts, int width, int height, ScreenTint& tint);
    // What is left to draw after the renderer blended `tint` (planned for the same `verts`)
    // into the picture: the taken rectangles only where it did not, everything else as it was.
    void remaining(const std::vector<UiVertex>& verts, const ScreenTint& tint,
                   std::vector<UiVertex>& out);

  private:
    struct Item {
        std::size_t first, count;
        ScreenTint::Box reach;  // every pixel it may cover
    };
    std::vector<Item> items_;
    std::vector<ScreenTint::Box> pieces_;
    std::size_t taken_[ScreenTint::kMaxRects] = {};  // first vertex of each taken rectangle
};

}  // namespace nw
