#include "engine/ui/batcher.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/log.h"
#include "engine/platform/gl_program.h"

namespace nw {

namespace {

// The bodies are the common subset of GLSL 3.30 core and GLSL ES 3.00; only the version
// line differs.
const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// By UiBatcher::Mode.
const char* const kFragments[UiBatcher::kModes] = {
    R"(
uniform sampler2D uSprites;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = texture(uSprites, vUv) * vColor;
}
)",
    R"(
uniform sampler2D uGlyphs;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uGlyphs, vUv).r) * vColor;
}
)",
    R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)"};

// filter: GL_LINEAR for pictures drawn at any size, GL_NEAREST for ones only ever drawn texel
// for pixel at whole-pixel places (the glyphs), where both give the same pixels and nearest
// costs a software rasteriser one texel fetch instead of four and their blend.
GLuint makeTexture(GLint internal, GLenum format, int width, int height, GLint filter) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

GLuint link(int mode, Log& log, BuildCache* cache) {
    const std::string header = epoxy_is_desktop_gl() ? "#version 330 core\n"
                                                     : "#version 300 es\n"
                                                       "precision mediump float;\n";
    std::string err;
    const GLuint prog = linkProgram("program-ui-" + std::to_string(mode), header + kVertex,
                                    header + kFragments[mode], cache, err);
    if (!prog) log.warnOnce("ui.shader", "interface shader: " + err);
    return prog;
}

}  // namespace

bool UiBatcher::contextCurrent() {
    // Without a current context the GL library answers null rather than a version.
    return glGetString(GL_VERSION) != nullptr;
}

bool UiBatcher::init(Log& log, BuildCache* cache, int spriteWidth, int spriteRows, int glyphWidth,
                     int glyphRows) {
    release();
    GLuint progs[kModes] = {};
    for (int m = 0; m < kModes; ++m) {
        progs[m] = link(m, log, cache);
        if (!progs[m]) {
            for (int k = 0; k < m; ++k) glDeleteProgram(progs[k]);
            return false;
        }
    }
    for (int m = 0; m < kModes; ++m) {
        const GLuint prog = progs[m];
        glUseProgram(prog);
        uScreen_[m] = glGetUniformLocation(prog, "uScreen");
        glUniform1i(glGetUniformLocation(prog, "uSprites"), 0);
        glUniform1i(glGetUniformLocation(prog, "uGlyphs"), 1);
    }

    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    vao_ = GlName(vao, [](unsigned id) { glDeleteVertexArrays(1, &id); });
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    vbo_ = GlName(vbo, [](unsigned id) { glDeleteBuffers(1, &id); });
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
    glBindVertexArray(0);
    vboBytes_ = 0;

    const auto delTex = [](unsigned id) { glDeleteTextures(1, &id); };
    spriteTex_ = GlName(makeTexture(GL_RGBA8, GL_RGBA, spriteWidth, spriteRows, GL_LINEAR), delTex);
    spriteWidth_ = spriteWidth;
    spriteRows_ = spriteRows;
    // Glyphs are rasterised at the size they show and placed on whole pixels (UiSystem).
    glyphTex_ = GlName(makeTexture(GL_R8, GL_RED, glyphWidth, glyphRows, GL_NEAREST), delTex);
    glyphWidth_ = glyphWidth;
    glyphRows_ = glyphRows;
    glBindTexture(GL_TEXTURE_2D, 0);
    // Last: ready() asks for the last program.
    for (int m = 0; m < kModes; ++m)
        programs_[m] = GlName(progs[m], [](unsigned id) { glDeleteProgram(id); });
    return true;
}

bool UiBatcher::bakePrograms(Log& log, BuildCache* cache) {
    for (int m = 0; m < kModes; ++m) {
        const GLuint prog = link(m, log, cache);
        if (!prog) return false;
        glDeleteProgram(prog);
    }
    return true;
}

void UiBatcher::release() {
    glyphTex_.reset();
    spriteTex_.reset();
    vbo_.reset();
    vao_.reset();
    for (int m = kModes - 1; m >= 0; --m) programs_[m].reset();
    vboBytes_ = 0;
}

namespace {
// A texture made without pixels holds whatever the driver left there: rows from..to of one
// `width` wide are zeroed, a band at a time to keep the buffer small.
void clearRows(GLuint tex, int width, int from, int to, GLenum format, int bytesPerPixel) {
    constexpr int kBand = 64;
    const std::vector<std::uint8_t> zeros(
        static_cast<std::size_t>(width) * kBand * static_cast<std::size_t>(bytesPerPixel), 0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int y = from; y < to; y += kBand)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, std::min(kBand, to - y), format,
                        GL_UNSIGNED_BYTE, zeros.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void writeRect(GLuint tex, GLenum format, int x, int y, int w, int h, const std::uint8_t* px) {
    if (w <= 0 || h <= 0) return;
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, format, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A texture `rows` tall holding the first `held` rows of `tex` where they were (copied through
// a framebuffer reading it), the rows added clear.
GLuint grownCopy(GLuint tex, GLint internal, GLenum format, int bytesPerPixel, int width, int held,
                 int rows, GLint filter) {
    const GLuint grown = makeTexture(internal, format, width, rows, filter);
    GLint prevRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glBindTexture(GL_TEXTURE_2D, grown);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, held);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
    glDeleteFramebuffers(1, &fbo);
    glBindTexture(GL_TEXTURE_2D, 0);
    clearRows(grown, width, held, rows, format, bytesPerPixel);
    return grown;
}
}  // namespace

void UiBatcher::clearSprites() {
    if (ready()) clearRows(spriteTex_.get(), spriteWidth_, 0, spriteRows_, GL_RGBA, 4);
}

void UiBatcher::growSprites(int rows) {
    if (!ready() || rows <= spriteRows_) return;
    spriteTex_ = GlName(grownCopy(spriteTex_.get(), GL_RGBA8, GL_RGBA, 4, spriteWidth_, spriteRows_,
                                  rows, GL_LINEAR),
                        [](unsigned id) { glDeleteTextures(1, &id); });
    spriteRows_ = rows;
}

void UiBatcher::uploadSpriteRect(int x, int y, int w, int h, const std::uint8_t* rgba) {
    if (ready()) writeRect(spriteTex_.get(), GL_RGBA, x, y, w, h, rgba);
}

void UiBatcher::clearGlyphs() {
    if (ready()) clearRows(glyphTex_.get(), glyphWidth_, 0, glyphRows_, GL_RED, 1);
}

void UiBatcher::growGlyphs(int rows) {
    if (!ready() || rows <= glyphRows_) return;
    glyphTex_ = GlName(
        grownCopy(glyphTex_.get(), GL_R8, GL_RED, 1, glyphWidth_, glyphRows_, rows, GL_NEAREST),
        [](unsigned id) { glDeleteTextures(1, &id); });
    glyphRows_ = rows;
}

void UiBatcher::uploadGlyphRect(int x, int y, int w, int h, const std::uint8_t* coverage) {
    if (ready()) writeRect(glyphTex_.get(), GL_RED, x, y, w, h, coverage);
}

void UiBatcher::clear(const std::array<std::uint8_t, 4>& rgba, vec2 screen) {
    if (!ready()) return;
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint prevFbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
    glDisable(GL_SCISSOR_TEST);
    glClearColor(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void UiBatcher::draw(const std::vector<UiVertex>& verts, vec2 screen) {
    if (!ready() || verts.empty()) return;
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE);
    const GLboolean blend = glIsEnabled(GL_BLEND), scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint prevProgram = 0, prevVao = 0, prevFbo = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &prevProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prevVao);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevFbo);

    // The interface always goes onto the screen, whatever the 3D view rendered into.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glyphTex_.get());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, spriteTex_.get());
    glBindVertexArray(vao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, vbo_.get());
    const std::size_t bytes = verts.size() * sizeof(UiVertex);
    if (bytes > vboBytes_) {
        vboBytes_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts.data());
    for (int m = 0; m < kModes; ++m) {
        glUseProgram(programs_[m].get());
        glUniform2f(uScreen_[m], screen.x, screen.y);
    }
    // Runs of one mode, in order, so that what is drawn later still lands on top.
    int bound = -1;
    for (std::size_t first = 0; first < verts.size();) {
        const int mode = std::clamp(static_cast<int>(verts[first].mode), 0, kModes - 1);
        std::size_t last = first + 1;
        while (last < verts.size() && static_cast<int>(verts[last].mode) == mode) ++last;
        if (mode != bound) glUseProgram(programs_[mode].get());
        bound = mode;
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(last - first));
        first = last;
    }

    glBindVertexArray(static_cast<GLuint>(prevVao));
    glUseProgram(static_cast<GLuint>(prevProgram));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (!blend) glDisable(GL_BLEND);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

// --- UiTintPlanner ---------------------------------------------------------------------------

namespace {

using Box = ScreenTint::Box;

bool samePlace(const UiVertex& a, const UiVertex& b) {
    return a.x == b.x && a.y == b.y;
}

// Whether the six vertices from `i` are one axis-aligned quad as UiBatcher's callers make
// them: (x0, y0) (x1, y0) (x1, y1), (x0, y0) (x1, y1) (x0, y1), all of one colour and mode.
bool isQuad(const std::vector<UiVertex>& v, std::size_t i) {
    if (i + 6 > v.size()) return false;
    const UiVertex* q = &v[i];
    for (int k = 1; k < 6; ++k)
        if (q[k].mode != q[0].mode || !std::equal(q[k].rgba, q[k].rgba + 4, q[0].rgba))
            return false;
    return samePlace(q[3], q[0]) && samePlace(q[4], q[2]) && q[1].y == q[0].y && q[2].x == q[1].x &&
           q[5].x == q[0].x && q[5].y == q[2].y;
}

// The pixels whose centres lie strictly between edges a < b: [first, end). False when an edge
// is too near a pixel centre to be sure which side the rasteriser puts it on (it snaps
// vertices to 1/256 of a pixel).
bool pixelSpan(float a, float b, int limit, int& first, int& end) {
    const auto nearCentre = [](float e) {
        const float off = e - 0.5f;
        return std::fabs(off - std::round(off)) < 1.0f / 64;
    };
    if (nearCentre(a) || nearCentre(b)) return false;
    first = std::clamp(static_cast<int>(std::floor(a - 0.5f)) + 1, 0, limit);
    end = std::clamp(static_cast<int>(std::floor(b - 0.5f)) + 1, 0, limit);
    return true;
}

// The pixels a triangle within edges a < b may cover: those whose centres lie between them,
// and the ones next to an edge that lies too near a centre to tell.
void reachSpan(float a, float b, int limit, int& first, int& end) {
    constexpr float kDoubt = 1.0f / 64;
    first = std::clamp(static_cast<int>(std::floor(a - 0.5f - kDoubt)) + 1, 0, limit);
    end = std::clamp(static_cast<int>(std::floor(b - 0.5f + kDoubt)) + 1, 0, limit);
}

Box unite(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
long long area(const Box& b) {
    return b.empty() ? 0 : static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
}

// Keep boxes merged until none overlaps or nearly touches another (near ones are taken
// together: fewer boxes for the copy to test), and then until there are few enough.
void mergeKeeps(ScreenTint& t, Box* boxes, int& count) {
    constexpr int kGap = 8;
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < count && !merged; ++i)
            for (int j = i + 1; j < count && !merged; ++j) {
                const Box grown{boxes[i].x0 - kGap, boxes[i].y0 - kGap, boxes[i].x1 + kGap,
                                boxes[i].y1 + kGap};
                if (!grown.overlaps(boxes[j])) continue;
                boxes[i] = unite(boxes[i], boxes[j]);
                boxes[j] = boxes[--count];
                merged = true;
            }
        if (!merged && count > ScreenTint::kMaxKeeps) {
            // The pair whose union adds the least.
            int bi = 0, bj = 1;
            long long best = -1;
            for (int i = 0; i < count; ++i)
                for (int j = i + 1; j < count; ++j) {
                    const long long extra =
                        area(unite(boxes[i], boxes[j])) - area(boxes[i]) - area(boxes[j]);
                    if (best < 0 || extra < best) best = extra, bi = i, bj = j;
                }
            boxes[bi] = unite(boxes[bi], boxes[bj]);
            boxes[bj] = boxes[--count];
            merged = true;
        }
    }
    t.keeps = count;
    std::copy(boxes, boxes + count, t.keep);
}

// The corners of an item's vertices, in pixels.
struct Extent {
    float x0, y0, x1, y1;
};

// Which vertices from `i` make one item (a quad as isQuad, else a triangle), their extent and
// every pixel the item may cover.
std::size_t itemAt(const std::vector<UiVertex>& verts, std::size_t i, int width, int height,
                   Box& reach, Extent& e) {
    const std::size_t count = isQuad(verts, i) ? 6 : std::min<std::size_t>(3, verts.size() - i);
    e = {verts[i].x, verts[i].y, verts[i].x, verts[i].y};
    for (std::size_t k = i; k < i + count; ++k) {
        e.x0 = std::min(e.x0, verts[k].x), e.x1 = std::max(e.x1, verts[k].x);
        e.y0 = std::min(e.y0, verts[k].y), e.y1 = std::max(e.y1, verts[k].y);
    }
    reachSpan(e.x0, e.x1, width, reach.x0, reach.x1);
    reachSpan(e.y0, e.y1, height, reach.y0, reach.y1);
    return count;
}

}  // namespace

void UiTintPlanner::plan(const std::vector<UiVertex>& verts, int width, int height,
                         ScreenTint& tint) {
    tint = ScreenTint{};
    tint.width = width;
    tint.height = height;
    items_.clear();
    const long long screen = static_cast<long long>(width) * height;
    const long long minArea = screen / kMinShareDenominator;
    const long long minLater = screen / kMinLaterShareDenominator;
    // Each item with the pixels it may touch; the plain quads with exactly the pixels they
    // cover are taken in order: the first few large ones, then smaller ones after them (a
    // rectangle that a later taken one reaches would keep that one out of the picture, so
    // no large one is taken after a smaller one).
    int taken = 0, large = 0;
    bool later = false;
    const auto worthTaking = [&](long long a) {
        if (a >= minArea && large < kMaxLarge && !later) return ++large, true;
        if (large > 0 && a >= minLater) return later = true;
        return false;
    };
    std::size_t lastTaken = 0;
    for (std::size_t i = 0; i < verts.size();) {
        Box reach, exact;
        Extent e;
        const std::size_t count = itemAt(verts, i, width, height, reach, e);
        const bool quad = count == 6;
        if (quad && taken < ScreenTint::kMaxRects &&
            static_cast<int>(verts[i].mode) == UiBatcher::kPlain &&
            pixelSpan(e.x0, e.x1, width, exact.x0, exact.x1) &&
            pixelSpan(e.y0, e.y1, height, exact.y0, exact.y1) && worthTaking(area(exact))) {
            ScreenTint::Rect& r = tint.rect[taken];
            r.box = exact;
            std::copy(verts[i].rgba, verts[i].rgba + 4, r.rgba);
            taken_[taken++] = i;
            lastTaken = items_.size();
        }
        items_.push_back({i, count, reach});
        i += count;
    }
    tint.rects = taken;
    if (taken == 0) return;
    // What is drawn before a taken rectangle over its place must stay under it: the copy
    // leaves those places alone and the rectangle is drawn there after them.
    Box boxes[64];
    int count = 0;
    int next = 0;  // the first taken rectangle not yet passed
    for (std::size_t k = 0; k < lastTaken; ++k) {
        const Item& it = items_[k];
        if (next < taken && it.first == taken_[next]) {
            ++next;
            continue;
        }
        bool under = false;
        for (int r = next; r < taken && !under; ++r) under = it.reach.overlaps(tint.rect[r].box);
        if (!under) continue;
        boxes[count++] = it.reach;
        if (count == 64) mergeKeeps(tint, boxes, count), count = tint.keeps;
    }
    mergeKeeps(tint, boxes, count);
}

void UiTintPlanner::remaining(const std::vector<UiVertex>& verts, const ScreenTint& tint,
                              std::vector<UiVertex>& out) {
    out.clear();
    // A taken rectangle is drawn where the renderer did not blend it: outside folded, and in
    // the keep boxes (as the renderer grew them), on whole pixels, so the same pixels of it.
    Box cuts[1 + ScreenTint::kMaxKeeps];
    const int keeps = std::clamp(tint.keeps, 0, ScreenTint::kMaxKeeps);
    std::copy(tint.wideKeep, tint.wideKeep + keeps, cuts + 1);
    int r = 0;
    for (const Item& it : items_) {
        if (r < tint.rects && it.first == taken_[r]) {
            const Box& folded = tint.folded[r];
            cuts[0] = folded;
            pieces_.clear();
            ScreenTint::pieces(
                tint.rect[r].box, cuts, 1 + keeps,
                [&](int x, int y) {
                    return !folded.holds(x, y) ||
                           std::any_of(cuts + 1, cuts + 1 + keeps,
                                       [&](const Box& k) { return k.holds(x, y); });
                },
                pieces_);
            UiVertex v = verts[it.first];
            for (const Box& b : pieces_)
                b.triangles([&](float x, float y) {
                    v.x = x, v.y = y;
                    out.push_back(v);
                });
            ++r;
            continue;
        }
        out.insert(out.end(), verts.begin() + static_cast<std::ptrdiff_t>(it.first),
                   verts.begin() + static_cast<std::ptrdiff_t>(it.first + it.count));
    }
}

}  // namespace nw

namespace nw {

bool UiRunOrder::overlaps(const Run& r, const ScreenTint::Box& b) const {
    if (!r.reach.overlaps(b)) return false;
    for (int k = r.head; k >= 0; k = items_[static_cast<std::size_t>(k)].next)
        if (items_[static_cast<std::size_t>(k)].reach.overlaps(b)) return true;
    return false;
}

void UiRunOrder::order(const std::vector<UiVertex>& verts, int width, int height,
                       std::vector<UiVertex>& out) {
    items_.clear();
    runs_.clear();
    for (std::size_t i = 0; i < verts.size();) {
        Box reach;
        Extent extent;
        const std::size_t count = itemAt(verts, i, width, height, reach, extent);
        const int mode = static_cast<int>(verts[i].mode);
        // After the last run holding something it overlaps: in the first run of its mode from
        // there on, else in a new one at the end.
        int after = static_cast<int>(runs_.size()) - 1;
        while (after >= 0 && !overlaps(runs_[static_cast<std::size_t>(after)], reach)) --after;
        int into = std::max(after, 0);
        while (into < static_cast<int>(runs_.size()) &&
               runs_[static_cast<std::size_t>(into)].mode != mode)
            ++into;
        const int item = static_cast<int>(items_.size());
        items_.push_back({i, count, reach, -1});
        if (into == static_cast<int>(runs_.size())) {
            runs_.push_back({mode, reach, item, item});
        } else {
            Run& r = runs_[static_cast<std::size_t>(into)];
            items_[static_cast<std::size_t>(r.tail)].next = item;
            r.tail = item;
            r.reach = unite(r.reach, reach);
        }
        i += count;
    }
    out.clear();
    for (const Run& r : runs_)
        for (int k = r.head; k >= 0; k = items_[static_cast<std::size_t>(k)].next) {
            const Item& it = items_[static_cast<std::size_t>(k)];
            out.insert(out.end(), verts.begin() + static_cast<std::ptrdiff_t>(it.first),
                       verts.begin() + static_cast<std::ptrdiff_t>(it.first + it.count));
        }
}

}  // namespace nw
