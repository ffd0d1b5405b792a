#include "engine/ui/batcher.h"

#include <algorithm>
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

}  // namespace nw
