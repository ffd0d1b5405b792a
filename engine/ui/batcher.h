#pragma once
// The interface's 2D batcher: one GL 3.3 core program (kept to what GLSL ES 3.00 also
// accepts), a sprite atlas and a glyph atlas, and one draw call a frame. Colours are
// premultiplied by alpha before they reach the GPU so that filtered edges do not fringe.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace nw {

class Log;

struct UiVertex {
    float x, y;  // screen pixels, origin bottom left
    float u, v;
    std::uint8_t rgba[4];  // premultiplied
    float mode;            // 0: sprite atlas colour, 1: glyph atlas coverage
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
    // Whether a GL context is current on this thread.
    static bool contextCurrent();

    // Compiles the program and makes the buffers and the two atlas textures. False (with a
    // warning) when the driver refuses.
    bool init(Log& log, int spriteAtlasSize, int glyphAtlasSize);
    bool ready() const { return program_.get() != 0; }
    // Deletes every GL object (in reverse order of creation).
    void release();

    // Makes the whole sprite atlas transparent black, then writes a w by h block of RGBA8
    // pixels at x, y.
    void clearSprites(int size);
    void uploadSpriteRect(int x, int y, int w, int h, const std::uint8_t* rgba);
    // Uploads rows [y0, y1) of an atlas kept in memory.
    void uploadGlyphs(const std::uint8_t* coverage, int size, int y0, int y1);
    // Draws the triangles over whatever is on the screen, leaving depth, cull, blend and
    // scissor state as it found them.
    void draw(const std::vector<UiVertex>& verts, vec2 screen);

  private:
    GlName program_, vao_, vbo_, spriteTex_, glyphTex_;
    int uScreen_ = -1;
    std::size_t vboBytes_ = 0;
};

}  // namespace nw
