#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <unordered_map>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "engine/core/build_cache.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/platform/gl_program.h"
#include "engine/platform/window.h"
#include "engine/render/render.h"
#include "engine/render/shaders.h"

namespace nw {

namespace {

// The screen's size for blits and read-backs, as the render system last saw it.
vec2 gScreenSize{0, 0};

std::string shaderHeader() {
    return glContextIsGles() ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
}

// Where the programs' binaries are kept between runs: the build cache of the engine whose
// render system made the current context's programs; null for none.
BuildCache* gProgramCache = nullptr;

GlHandle makeProgram(std::string_view name, const char* vs, const char* fs, std::string& err,
                     const std::string& defines = {}) {
    const std::string header = shaderHeader() + defines;
    return GlHandle(GlHandle::Kind::Program,
                    linkProgram(name, header + vs, header + fs, gProgramCache, err));
}

// The renderer's programs, each made in one place: where it is used and when the build
// bakes every program into the cache that ships with the game.
GlHandle copyProgram(std::string& err) {
    return makeProgram("program-copy", shaders::kOverlayVertex, shaders::kCopyFragment, err);
}
GlHandle tintProgram(std::string& err) {
    return makeProgram("program-tint", shaders::kTintVertex, shaders::kLineFragment, err);
}
GlHandle overlayProgram(std::string& err) {
    return makeProgram("program-overlay", shaders::kOverlayVertex, shaders::kOverlayFragment, err);
}
GlHandle lineProgram(std::string& err) {
    return makeProgram("program-lines", shaders::kLineVertex, shaders::kLineFragment, err);
}
struct GpuMesh {
    GlHandle vao, vbo, ibo;
    GLsizei indexCount = 0;
    vec3 centre{0};  // bounding sphere in the mesh's own space
    float radius = 0;
    vec3 lo{0}, hi{0};         // bounding box in the mesh's own space
    std::uint64_t serial = 0;  // order in which the meshes were first drawn
};

// Planes of the view frustum, for sphere tests; inside where dot(n, p) + d >= -r.
struct Frustum {
    vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        const glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (vec4& p : planes) p /= glm::length(vec3(p));
    }
    bool sphereVisible(vec3 c, float r) const {
        for (const vec4& p : planes)
            if (glm::dot(vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

// Whether a mesh drawn with `mvp` into a viewport of width x height pixels would light none of
// them: its box, wholly in front of the camera, holds none of the viewport's pixel centres in
// x or in y (a triangle lights a pixel only where it covers the centre). It falls between two
// neighbouring columns or rows of them (a lantern's fly far off: a few hundred triangles for no
// pixel) or beside the picture (a long wall whose bounding sphere still reaches into the view).
// The margin covers the snapping of vertices to the rasteriser's sub-pixel grid, and rounding.
bool coversNoPixelCentre(const glm::mat4& mvp, const GpuMesh& m, int width, int height) {
    vec2 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (int k = 0; k < 8; ++k) {
        const vec3 p(k & 1 ? m.hi.x : m.lo.x, k & 2 ? m.hi.y : m.lo.y, k & 4 ? m.hi.z : m.lo.z);
        const vec4 c = mvp * vec4(p, 1);
        if (!(c.w > 1e-6f)) return false;  // reaches the camera's plane: no box on screen
        const vec2 ndc = vec2(c) / c.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    constexpr float kMargin = 1.0f / 64;  // pixels
    const auto noCentreBetween = [](float a, float b, int pixels) {
        const float half = 0.5f * static_cast<float>(pixels);
        a = (a + 1) * half - kMargin - 0.5f;
        b = (b + 1) * half + kMargin - 0.5f;
        // Centre k (at k + 0.5) for k from 0 to pixels - 1: is there a whole number in [a, b]?
        return std::min(std::floor(b), static_cast<float>(pixels - 1)) <
               std::max(std::ceil(a), 0.0f);
    };
    return noCentreBetween(lo.x, hi.x, width) || noCentreBetween(lo.y, hi.y, height);
}

// The program that copies a texture over a target with the texture's own (nearest)
// filtering, as one screen-filling triangle; made for each context. On a software rasteriser a
// drawn copy costs about two thirds of a framebuffer blit, which goes through a more general path;
// the pixels are the same (each takes the texel under the target pixel's centre).
struct CopyProgram {
    GlHandle program, vao;  // empty again when their context goes
    GLint tex = -1;
    bool failed = false;  // in this context
    // What blends the interface's first rectangles into the picture (kTintVertex), made the
    // first time a frame has some.
    GlHandle tinted, tintVao, tintVbo;
    GLint tintSize = -1;
    std::size_t tintVboBytes = 0;
    bool tintFailed = false;
    std::uint64_t generation = 0;
} gCopy;

// The interface's first rectangles for the copy that fills the screen now; null otherwise.
ScreenTint* gPendingTint = nullptr;

struct TintVertex {
    float x, y;
    std::uint8_t rgba[4];
};

// Which texel of a picture `texels` wide each of `pixels` screen pixels takes when the picture
// is copied over the screen with nearest filtering (the texel under the pixel's centre), and
// which texel edges some pixel centre lies too near to be sure of the side.
struct TexelMap {
    std::vector<int> texel;      // by pixel
    std::vector<bool> doubtful;  // by texel edge: edge t lies between texels t - 1 and t
    int pixels = 0, texels = 0;
    void make(int pixelCount, int texelCount) {
        if (pixels == pixelCount && texels == texelCount) return;
        pixels = pixelCount, texels = texelCount;
        texel.assign(static_cast<std::size_t>(pixels), 0);
        doubtful.assign(static_cast<std::size_t>(texels) + 1, false);
        const long long span = 2LL * pixels;
        for (int p = 0; p < pixels; ++p) {
            // The centre lies at (2p + 1) / 2 pixels, (2p + 1) * texels / (2 * pixels) texels.
            const long long at = (2LL * p + 1) * texels;
            const int t = static_cast<int>(std::min<long long>(at / span, texels - 1));
            texel[static_cast<std::size_t>(p)] = t;
            const long long rest = at % span;
            if (rest * 1000 < span) doubtful[static_cast<std::size_t>(t)] = true;
            if ((span - rest) * 1000 < span) doubtful[static_cast<std::size_t>(t) + 1] = true;
        }
    }
    // The first pixel that takes texel t or a later one (pixels when none does).
    int firstPixel(int t) const {
        return static_cast<int>(std::lower_bound(texel.begin(), texel.end(), t) - texel.begin());
    }
    // The texels all of whose pixels lie in pixels [a, b), with certain edges.
    void inner(int a, int b, int& t0, int& t1) const {
        t0 = texels, t1 = 0;
        if (a >= b) return;
        t0 = texel[static_cast<std::size_t>(a)] + (a > 0 && texel[a - 1] == texel[a] ? 1 : 0);
        t1 = texel[static_cast<std::size_t>(b - 1)] + 1 -
             (b < pixels && texel[static_cast<std::size_t>(b)] == texel[b - 1] ? 1 : 0);
        while (t0 < t1 && doubtful[static_cast<std::size_t>(t0)]) ++t0;
        while (t1 > t0 && doubtful[static_cast<std::size_t>(t1)]) --t1;
    }
    // The texels any pixel of [a, b) takes, widened to certain edges.
    void outer(int a, int b, int& t0, int& t1) const {
        t0 = texels, t1 = 0;
        if (a >= b) return;
        t0 = texel[static_cast<std::size_t>(a)];
        t1 = texel[static_cast<std::size_t>(b - 1)] + 1;
        while (t0 > 0 && doubtful[static_cast<std::size_t>(t0)]) --t0;
        while (t1 < texels && doubtful[static_cast<std::size_t>(t1)]) ++t1;
    }
};
// Scratch, kept between frames.
TexelMap gMapX, gMapY;
std::vector<ScreenTint::Box> gTintPieces;
std::vector<TintVertex> gTintVertices;

// Makes the tint program and its buffers in this context; false when the driver refuses.
bool tintProgramReady(CopyProgram& c) {
    if (c.tintFailed) return false;
    if (c.tinted.live()) return true;
    std::string err;
    c.tinted = tintProgram(err);
    if (!c.tinted.id()) return !(c.tintFailed = true);
    c.tintSize = glGetUniformLocation(c.tinted.id(), "uSize");
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    c.tintVao = GlHandle(GlHandle::Kind::VertexArray, vao);
    glGenBuffers(1, &vbo);
    c.tintVbo = GlHandle(GlHandle::Kind::Buffer, vbo);
    c.tintVboBytes = 0;
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = sizeof(TintVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(TintVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(TintVertex, rgba)));
    return true;
}

// Blends `tint`'s rectangles into src, about to be copied texel for pixel over the whole
// screen (width x height), where every pixel of a texel would get the same from them and
// nothing the interface draws first lies: their pixels then come out as if the rectangles
// were drawn over the copy. Says where in tint (applied, folded, wideKeep). The framebuffer
// bound and blending change.
void blendTint(CopyProgram& c, RenderTexture& src, int width, int height, ScreenTint& tint) {
    using Box = ScreenTint::Box;
    if (src.width() > width || src.height() > height || !tintProgramReady(c)) return;
    gMapX.make(width, src.width());
    gMapY.make(height, src.height());
    // The keep boxes in texels, and back in pixels.
    Box keeps[ScreenTint::kMaxKeeps];
    const int keepCount = std::clamp(tint.keeps, 0, ScreenTint::kMaxKeeps);
    for (int k = 0; k < keepCount; ++k) {
        const Box& b = tint.keep[k];
        gMapX.outer(std::max(b.x0, 0), std::min(b.x1, width), keeps[k].x0, keeps[k].x1);
        gMapY.outer(std::max(b.y0, 0), std::min(b.y1, height), keeps[k].y0, keeps[k].y1);
        tint.wideKeep[k] = {gMapX.firstPixel(keeps[k].x0), gMapY.firstPixel(keeps[k].y0),
                            gMapX.firstPixel(keeps[k].x1), gMapY.firstPixel(keeps[k].y1)};
    }
    gTintVertices.clear();
    const int rects = std::clamp(tint.rects, 0, ScreenTint::kMaxRects);
    for (int r = 0; r < rects; ++r) {
        const Box& b = tint.rect[r].box;
        Box t;
        gMapX.inner(std::max(b.x0, 0), std::min(b.x1, width), t.x0, t.x1);
        gMapY.inner(std::max(b.y0, 0), std::min(b.y1, height), t.y0, t.y1);
        // A rectangle goes in only where every earlier one that reaches there went in too,
        // so that they keep their order on every pixel.
        Box& f = tint.folded[r];
        f = t.empty() ? Box{}
                      : Box{gMapX.firstPixel(t.x0), gMapY.firstPixel(t.y0), gMapX.firstPixel(t.x1),
                            gMapY.firstPixel(t.y1)};
        for (int e = 0; e < r && !f.empty(); ++e) {
            const Box& eb = tint.rect[e].box;
            const Box& ef = tint.folded[e];
            const bool reaches = f.overlaps(eb);
            const bool within =
                f.x0 >= ef.x0 && f.x1 <= ef.x1 && f.y0 >= ef.y0 && f.y1 <= ef.y1 && !ef.empty();
            if (reaches && !within) f = Box{};
        }
        if (f.empty()) continue;
        gTintPieces.clear();
        ScreenTint::pieces(
            t, keeps, keepCount,
            [&](int x, int y) {
                return std::none_of(keeps, keeps + keepCount,
                                    [&](const Box& k) { return k.holds(x, y); });
            },
            gTintPieces);
        for (const Box& p : gTintPieces)
            p.triangles([&](float x, float y) {
                TintVertex v{x, y, {}};
                std::copy(tint.rect[r].rgba, tint.rect[r].rgba + 4, v.rgba);
                gTintVertices.push_back(v);
            });
    }
    tint.applied = true;
    if (gTintVertices.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, src.glFramebuffer());
    glViewport(0, 0, src.width(), src.height());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(c.tinted.id());
    glUniform2f(c.tintSize, static_cast<float>(src.width()), static_cast<float>(src.height()));
    glBindVertexArray(c.tintVao.id());
    glBindBuffer(GL_ARRAY_BUFFER, c.tintVbo.id());
    const std::size_t bytes = gTintVertices.size() * sizeof(TintVertex);
    if (bytes > c.tintVboBytes) {
        c.tintVboBytes = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.tintVboBytes), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), gTintVertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(gTintVertices.size()));
    glDisable(GL_BLEND);
}

// Draws src over the whole of the target `to`, leaving the state as a blit leaves it; with
// `tint`, its rectangles blended into src first where they can be (see blendTint).
// False when the program cannot be had; the caller then blits.
bool drawCopy(RenderTexture& src, GLuint to, int width, int height, ScreenTint* tint = nullptr) {
    CopyProgram& c = gCopy;
    if (c.generation != glContextGeneration())
        c = CopyProgram{}, c.generation = glContextGeneration();
    if (c.failed) return false;
    if (!c.program.live()) {
        std::string err;
        c.program = copyProgram(err);
        if (!c.program.id()) return !(c.failed = true);
        c.tex = glGetUniformLocation(c.program.id(), "uTex");
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        c.vao = GlHandle(GlHandle::Kind::VertexArray, vao);
    }
    GLint viewport[4], prevProgram = 0, prevVao = 0, prevTexture = 0, prevUnit = 0, prevBuffer = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &prevBuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &prevProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prevVao);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &prevUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTexture);
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND),
                    cull = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    GLint prevBlendSrc = GL_ONE, prevBlendDst = GL_ZERO;
    if (tint) {
        glGetIntegerv(GL_BLEND_SRC_RGB, &prevBlendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &prevBlendDst);
        blendTint(c, src, width, height, *tint);
        glBlendFunc(static_cast<GLenum>(prevBlendSrc), static_cast<GLenum>(prevBlendDst));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, to);
    glViewport(0, 0, width, height);
    glUseProgram(c.program.id());
    glUniform1i(c.tex, 0);
    glBindTexture(GL_TEXTURE_2D, src.glColorTexture());
    glBindVertexArray(c.vao.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(static_cast<GLuint>(prevVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(prevBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prevTexture));
    glActiveTexture(static_cast<GLenum>(prevUnit));
    glUseProgram(static_cast<GLuint>(prevProgram));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (blend) glEnable(GL_BLEND);
    if (cull) glEnable(GL_CULL_FACE);
    return true;
}

vec3 rgb(Color c) {
    const vec4 v = c.clamped();
    return {v.x, v.y, v.z};
}

// The forward shader's variants, by what a batch needs (see shaders.h). kFewLights goes only
// with kPointLights: at most two of them.
constexpr int kTextured = 1, kLit = 2, kPointLights = 4, kFewLights = 8, kForwardVariants = 16;

bool isForwardVariant(int variant) {
    return !(variant & kFewLights) || (variant & kPointLights);
}

std::string forwardDefines(int variant) {
    const auto flag = [&](const char* name, int bit) {
        return std::string("#define ") + name + ((variant & bit) ? " 1\n" : " 0\n");
    };
    return flag("TEXTURED", kTextured) + flag("LIT", kLit) + flag("POINT_LIGHTS", kPointLights) +
           ((variant & kFewLights) ? "#define LIGHT_SLOTS 2\n" : "#define LIGHT_SLOTS 4\n");
}

GlHandle forwardProgramOf(int variant, std::string& err) {
    return makeProgram("program-forward-" + std::to_string(variant), shaders::kForwardVertex,
                       shaders::kForwardFragment, err, forwardDefines(variant));
}

}  // namespace

// GL objects of one context; made again when the context changes.
struct RenderSystem::Gpu {
    std::uint64_t generation = 0;
    bool ok = false;
    struct Forward {
        GlHandle program;
        bool tried = false;  // compiled (or failed to) on first use
        GLint viewProj, uvTransform, worldUv, tex, ambient, moonDir, moonColor, fogColor, fog, eye,
            pointPos, pointColor;
        std::uint64_t pass = 0;  // the scene pass whose camera and lights it holds
    };
    Forward forward[kForwardVariants];
    std::uint64_t scenePasses = 0;
    int rasteriserThreads = -1;  // of the software rasteriser, -1 for another driver

    // The forward program of a variant, compiled on first use; null with err when it did not
    // compile.
    Forward* forwardProgram(int variant, std::string& err) {
        Forward& f = forward[variant];
        if (!f.tried) {
            f.tried = true;
            f.program = forwardProgramOf(variant, err);
            const GLuint p = f.program.id();
            const auto loc = [p](const char* n) { return glGetUniformLocation(p, n); };
            f.viewProj = loc("uViewProj");
            f.uvTransform = loc("uUvTransform");
            f.worldUv = loc("uWorldUv");
            f.tex = loc("uTex");
            f.ambient = loc("uAmbient");
            f.moonDir = loc("uMoonDir");
            f.moonColor = loc("uMoonColor");
            f.fogColor = loc("uFogColor");
            f.fog = loc("uFog");
            f.eye = loc("uEye");
            f.pointPos = loc("uPointPos");
            f.pointColor = loc("uPointColor");
        }
        if (!f.program.id()) {
            if (err.empty()) err = "the forward shader did not compile";
            return nullptr;
        }
        return &f;
    }
    struct {
        GlHandle program;
        GLint tex, color, uvTransform;
    } overlay;
    struct {
        GlHandle program;  // made when debug lines are first drawn
        GLint viewProj;
    } line;
    bool lineFailed = false;
    GlHandle emptyVao, lineVao, lineVbo;
    Texture white{1, 1, {255, 255, 255, 255}};
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::uint64_t meshesMade = 0;

    struct Item {
        const Material* material;
        const GpuMesh* mesh;
        const MeshRenderer* renderer;
        glm::mat4 model;
        vec3 centre;
        float radius;
        float viewDepth;
        bool transparent;
        int variant;
        vec4 lights;   // indices into the camera's light table, -1 for none
        bool noPixel;  // lights no pixel: sorted with the rest, then left out
    };
    // What the instance buffer holds per drawn item (see the vertex shader).
    struct Instance {
        vec4 model[4];
        vec4 normal[3];  // xyz used
        vec4 color;
        vec4 lights;  // point light indices, -1 for none
    };
    static constexpr int kMaxSceneLights = 16;  // point lights a camera considers
    static constexpr int kLightsPerObject = 4;
    std::vector<Item> items;
    std::vector<Instance> instances;
    GlHandle instanceVbo;
    std::vector<float> lineVerts;

    // Points the bound mesh's instance attributes at the instance buffer from `first` on.
    void pointInstances(std::size_t first) const {
        const GLsizei stride = sizeof(Instance);
        const auto at = [&](std::size_t vec4s) {
            return reinterpret_cast<const void*>(first * sizeof(Instance) + vec4s * sizeof(vec4));
        };
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, at(c));
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride, at(4 + c));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(7));
        glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(8));
    }

    const GpuMesh& mesh(const Mesh& m) {
        auto it = meshes.find(&m);
        if (it != meshes.end()) return it->second;
        GpuMesh g;
        std::vector<float> verts;
        verts.reserve(m.positions.size() * 8);
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            const vec3 p = m.positions[i];
            const vec3 n = i < m.normals.size() ? m.normals[i] : vec3(0, 1, 0);
            const vec2 uv = i < m.uvs.size() ? m.uvs[i] : vec2(0);
            verts.insert(verts.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
        }
        GLuint vao = 0, bufs[2] = {0, 0};
        glGenVertexArrays(1, &vao);
        glGenBuffers(2, bufs);
        g.vao = GlHandle(GlHandle::Kind::VertexArray, vao);
        g.vbo = GlHandle(GlHandle::Kind::Buffer, bufs[0]);
        g.ibo = GlHandle(GlHandle::Kind::Buffer, bufs[1]);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, bufs[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)),
                     verts.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufs[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                     m.indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(6 * sizeof(float)));
        // Per-instance attributes read from the shared instance buffer; their offsets are
        // set for each batch (GL 3.3 and GLES 3.0 have no base instance).
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo.id());
        for (GLuint a = 3; a <= 11; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        pointInstances(0);
        glBindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(m.indices.size());
        const vec3 lo = m.boundsMin(), hi = m.boundsMax();
        g.centre = (lo + hi) * 0.5f;
        g.radius = glm::length(hi - lo) * 0.5f;
        g.lo = lo;
        g.hi = hi;
        g.serial = ++meshesMade;
        return meshes.emplace(&m, std::move(g)).first->second;
    }
};

// --- RenderSettings ------------------------------------------------------------------------

RenderSettings RenderSettings::fromJson(const nlohmann::json& s,
                                        std::vector<std::string>& warnings) {
    RenderSettings r;
    if (s.is_null()) return r;
    if (!s.is_object()) {
        warnings.push_back("the \"render\" section must be an object");
        return r;
    }
    const auto colour = [&](const char* key, Color& out) {
        const auto it = s.find(key);
        if (it == s.end()) return;
        if (it->is_array() && (it->size() == 3 || it->size() == 4) &&
            std::all_of(it->begin(), it->end(), [](const auto& v) { return v.is_number(); })) {
            out = Color((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                        it->size() == 4 ? (*it)[3].get<float>() : 1.0f);
        } else {
            warnings.push_back(std::string("\"") + key + "\" must be [r, g, b]");
        }
    };
    const auto number = [&](const char* key, float& out) {
        const auto it = s.find(key);
        if (it == s.end()) return;
        if (it->is_number())
            out = it->get<float>();
        else
            warnings.push_back(std::string("\"") + key + "\" must be a number");
    };
    for (const auto& [key, value] : s.items())
        if (key != "ambient" && key != "fogColor" && key != "fogStart" && key != "fogEnd" &&
            key != "moonDirection" && key != "moonColor")
            warnings.push_back("unknown entry \"" + key + "\"");
    colour("ambient", r.ambient);
    colour("fogColor", r.fogColor);
    colour("moonColor", r.moonColor);
    number("fogStart", r.fogStart);
    number("fogEnd", r.fogEnd);
    if (const auto it = s.find("moonDirection"); it != s.end()) {
        if (it->is_array() && it->size() == 3 &&
            std::all_of(it->begin(), it->end(), [](const auto& v) { return v.is_number(); }) &&
            glm::length(vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>())) >
                1e-6f)
            r.moonDirection =
                vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
        else
            warnings.push_back("\"moonDirection\" must be a non-zero [x, y, z]");
    }
    if (r.fogEnd <= r.fogStart) {
        warnings.push_back("\"fogEnd\" must lie beyond \"fogStart\"");
        r.fogEnd = r.fogStart + 1;
    }
    return r;
}

// --- Graphics ------------------------------------------------------------------------------

void Graphics::blit(RenderTexture& src, RenderTexture* dst) {
    if (glContextGeneration() == 0) return;
    const GLuint from = src.glFramebuffer();
    const GLuint to = dst ? dst->glFramebuffer() : 0;
    const int dw = dst ? dst->width() : static_cast<int>(gScreenSize.x);
    const int dh = dst ? dst->height() : static_cast<int>(gScreenSize.y);
    glDisable(GL_SCISSOR_TEST);
    // The colour texture is sampled nearest, so the drawn copy serves point filtering. The
    // copy that fills the screen with the last camera's picture may take the interface's first
    // rectangles along (see RenderSystem::renderCamera).
    ScreenTint* tint =
        to == 0 && gPendingTint && gPendingTint->width == dw && gPendingTint->height == dh
            ? gPendingTint
            : nullptr;
    gPendingTint = nullptr;
    if (src.filterMode() == FilterMode::Point && drawCopy(src, to, dw, dh, tint)) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, src.width(), src.height(), 0, 0, dw, dh, GL_COLOR_BUFFER_BIT,
                      src.filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, to);
}

bool Graphics::readPixels(RenderTexture* src, std::vector<std::uint8_t>& rgba, int& width,
                          int& height) {
    if (glContextGeneration() == 0) return false;
    width = src ? src->width() : static_cast<int>(gScreenSize.x);
    height = src ? src->height() : static_cast<int>(gScreenSize.y);
    if (width <= 0 || height <= 0) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src ? src->glFramebuffer() : 0);
    if (!src) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

// --- RenderSystem --------------------------------------------------------------------------

RenderSystem::RenderSystem(Engine& engine) : engine_(&engine) {
    cameras_.reserve(8);
    drawnOnce_.reserve(8);
    renderers_.reserve(1024);
    lights_.reserve(32);
    lines_.reserve(1024);
}

RenderSystem::~RenderSystem() {
    if (gProgramCache == &engine_->buildCache()) gProgramCache = nullptr;
}

vec2 RenderSystem::screenSize() const {
    return window_ ? window_->size() : engine_->input().screenSize();
}

bool RenderSystem::graphicsReady() const {
    return gpu_ && gpu_->ok && gpu_->generation == glContextGeneration() &&
           glContextGeneration() != 0;
}

void RenderSystem::sceneLoaded(Scene& scene) {
    std::vector<std::string> warnings;
    const auto& s = scene.settings();
    settings_ = RenderSettings::fromJson(
        s.is_object() && s.contains("render") ? s["render"] : nlohmann::json(), warnings);
    for (const auto& w : warnings)
        engine_->log().warn("scene \"" + scene.name() + "\": render settings: " + w);
}

void RenderSystem::sceneUnloading(Scene&) {
    // The components leave through onDisable; the intermediates outlive scenes.
}

template <class T>
static void addUnique(std::vector<T*>& v, T* p) {
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
template <class T>
static void removeKeepOrder(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

void RenderSystem::add(Camera* c) {
    addUnique(cameras_, c);
}
void RenderSystem::remove(Camera* c) {
    removeKeepOrder(cameras_, c);
    drawnOnce_.erase(std::remove_if(drawnOnce_.begin(), drawnOnce_.end(),
                                    [c](const auto& d) { return d.first == c; }),
                     drawnOnce_.end());
}
void RenderSystem::add(MeshRenderer* r) {
    addUnique(renderers_, r);
}
void RenderSystem::remove(MeshRenderer* r) {
    removeKeepOrder(renderers_, r);
}
void RenderSystem::add(Light* l) {
    addUnique(lights_, l);
}
void RenderSystem::remove(Light* l) {
    removeKeepOrder(lights_, l);
}
void RenderSystem::add(ScreenOverlay* o) {
    addUnique(overlays_, o);
}
void RenderSystem::remove(ScreenOverlay* o) {
    removeKeepOrder(overlays_, o);
}

void RenderSystem::beginFrame() {
    if (engine_->input().getKeyDown("f3")) debugLines_ = !debugLines_;
    renderedThisFrame_ = false;
}

void RenderSystem::addDebugLine(vec3 a, vec3 b, Color color) {
    if (debugLines_) lines_.push_back({a, b, color});
}

void RenderSystem::requestScreenshot(std::filesystem::path path) {
    pendingShot_ = std::move(path);
}

bool RenderSystem::ensureGpu() {
    const std::uint64_t gen = glContextGeneration();
    if (gen == 0) return false;
    if (gpu_ && gpu_->generation == gen) return gpu_->ok;
    intermediates_.clear();  // their GL objects went with the old context
    gpu_ = std::make_unique<Gpu>();
    Gpu& g = *gpu_;
    g.generation = gen;
    g.rasteriserThreads = rasteriserThreads();
    gProgramCache = &engine_->buildCache();
    std::string err;
    if (g.forwardProgram(kTextured | kLit | kPointLights, err))
        g.overlay.program = overlayProgram(err);
    if (!g.overlay.program.id()) {
        engine_->log().warnOnce("render.shaders",
                                "renderer: a shader did not compile, nothing is drawn: " + err);
        return false;
    }
    const auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    const GLuint op = g.overlay.program.id();
    g.overlay.tex = loc(op, "uTex");
    g.overlay.color = loc(op, "uColor");
    g.overlay.uvTransform = loc(op, "uUvTransform");

    GLuint vaos[2] = {0, 0}, vbo = 0, ivbo = 0;
    glGenVertexArrays(2, vaos);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ivbo);
    g.instanceVbo = GlHandle(GlHandle::Kind::Buffer, ivbo);
    g.emptyVao = GlHandle(GlHandle::Kind::VertexArray, vaos[0]);
    g.lineVao = GlHandle(GlHandle::Kind::VertexArray, vaos[1]);
    g.lineVbo = GlHandle(GlHandle::Kind::Buffer, vbo);
    glBindVertexArray(vaos[1]);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    g.items.reserve(4096);
    g.instances.reserve(4096);
    g.ok = true;
    return true;
}

bool RenderSystem::bakePrograms(std::string& err) {
    if (glContextGeneration() == 0) {
        err = "no GL context";
        return false;
    }
    gProgramCache = &engine_->buildCache();
    for (int v = 0; v < kForwardVariants; ++v)
        if (isForwardVariant(v) && !forwardProgramOf(v, err).id()) return false;
    return overlayProgram(err).id() && copyProgram(err).id() && tintProgram(err).id() &&
           lineProgram(err).id();
}

RenderTexture& RenderSystem::intermediate(int width, int height, int slot) {
    if (static_cast<int>(intermediates_.size()) <= slot)
        intermediates_.resize(static_cast<std::size_t>(slot) + 1);
    auto& rt = intermediates_[static_cast<std::size_t>(slot)];
    if (!rt || rt->width() != width || rt->height() != height)
        rt = std::make_unique<RenderTexture>(width, height, 24);
    rt->setFilterMode(FilterMode::Bilinear);
    return *rt;
}

void RenderSystem::render() {
    stats_ = {};
    // Under an opaque full-screen panel the cameras that draw to the screen, and the screen
    // overlay, could not be seen: they are left out. Cameras with a lasting target still
    // draw, as the interface may show their picture.
    const bool hidden = engine_->interfaceCoversScreen && engine_->interfaceCoversScreen();
    // The programs are made for the first frame that draws anything, so that a game that
    // opens on a full-screen panel shows it without waiting for them.
    bool drawsAny = !hidden;
    const auto drawn = [&](const Camera* c) {
        return std::find_if(drawnOnce_.begin(), drawnOnce_.end(),
                            [c](const auto& d) { return d.first == c; });
    };
    for (const Camera* c : cameras_) {
        if (!c->isActiveAndEnabled()) continue;
        const auto d = drawn(c);
        if (c->targetTexture() || (d != drawnOnce_.end() && !d->second)) drawsAny = true;
    }
    if (drawsAny ? !ensureGpu() : glContextGeneration() == 0) return;
    const vec2 screen = screenSize();
    gScreenSize = screen;

    // Cameras by depth; ties keep the order in which they came alive. An insertion sort:
    // stable, in place (no allocation), and the list is short and nearly sorted.
    for (std::size_t i = 1; i < cameras_.size(); ++i)
        for (std::size_t j = i; j > 0 && cameras_[j - 1]->depth > cameras_[j]->depth; --j)
            std::swap(cameras_[j - 1], cameras_[j]);
    // The screen needs no clearing when a camera clears it, or when the interface paints
    // every pixel.
    bool screenCovered = hidden;
    for (const Camera* c : cameras_)
        if (!c->targetTexture() && c->clearFlags != ClearFlags::Nothing &&
            c->clearFlags != ClearFlags::Depth)
            screenCovered = true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
    if (!screenCovered) {
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The last camera that draws to the screen may take the screen overlay into its own
    // picture (see renderCamera).
    overlayCamera_ = nullptr;
    overlayDrawn_ = false;
    if (!hidden && !overlays_.empty() && !(debugLines_ && !lines_.empty()))
        for (Camera* c : cameras_)
            if (c->isActiveAndEnabled() && !c->targetTexture()) overlayCamera_ = c;
    // The last camera that draws to the screen may blend the interface's first rectangles
    // into its copy to the screen (see renderCamera).
    tintCamera_ = nullptr;
    screenTint_ = nullptr;
    if (!hidden && engine_->interfaceTint && !(debugLines_ && !lines_.empty())) {
        for (Camera* c : cameras_)
            if (c->isActiveAndEnabled() && !c->targetTexture()) tintCamera_ = c;
        if (tintCamera_ && (screenTint_ = engine_->interfaceTint())) screenTint_->applied = false;
    }
    // A camera that draws straight to the screen and clears it paints every pixel: what the
    // cameras before it drew to the screen could not be seen (the map over the player's view),
    // so they are left out as under an opaque panel. Hooks around its render could send it
    // elsewhere, so a camera with any does not count.
    const Camera* coverer = nullptr;
    for (const Camera* c : cameras_)
        if (c->isActiveAndEnabled() && !c->targetTexture() &&
            (c->clearFlags == ClearFlags::Skybox || c->clearFlags == ClearFlags::Color) &&
            std::none_of(c->gameObject().components().begin(), c->gameObject().components().end(),
                         [](const auto& k) {
                             return k->enabled() && (k->hooks() & (kHookRender | kHookRenderImage));
                         }))
            coverer = c;
    bool behindCoverer = coverer != nullptr;
    // A hook may switch cameras off; index-based so that the list may shrink meanwhile.
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        Camera* c = cameras_[i];
        if (c == coverer) behindCoverer = false;
        if (c->isActiveAndEnabled()) {
            bool draw = !((hidden || behindCoverer) && !c->targetTexture());
            const auto d = drawn(c);
            if (d == drawnOnce_.end())
                drawnOnce_.emplace_back(c, draw);
            else if (!d->second)
                draw = d->second = true;  // its second frame: it draws, seen or not
            if (draw) renderCamera(*c);
        }
        if (i < cameras_.size() && cameras_[i] != c) --i;  // c left the list
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
    if (!hidden && !overlayDrawn_) drawOverlays();

    // Leave plain state for the interface.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUseProgram(0);
    glBindVertexArray(0);
    renderedThisFrame_ = true;
}

void RenderSystem::renderCamera(Camera& camera) {
    ++stats_.cameras;
    const auto& comps = camera.gameObject().components();
    for (const auto& c : comps)
        if (c->enabled() && (c->hooks() & kHookRender)) c->onPreRender(camera);
    int imageHooks = 0;
    for (const auto& c : comps)
        if (c->enabled() && (c->hooks() & kHookRenderImage)) ++imageHooks;

    const vec2 screen = screenSize();
    RenderTexture* target = camera.targetTexture();
    RenderTexture* drawInto = target;
    if (imageHooks > 0 && !drawInto)
        drawInto = &intermediate(static_cast<int>(screen.x), static_cast<int>(screen.y), 0);
    const int w = drawInto ? drawInto->width() : static_cast<int>(screen.x);
    const int h = drawInto ? drawInto->height() : static_cast<int>(screen.y);
    glBindFramebuffer(GL_FRAMEBUFFER, drawInto ? drawInto->glFramebuffer() : 0);
    glViewport(0, 0, w, h);
    drawScene(camera, w, h);

    for (const auto& c : comps)
        if (c->enabled() && (c->hooks() & kHookRender)) c->onPostRender(camera);

    // The last camera to reach the screen, when it gets there through its image effects
    // (a reduced-size picture enlarged to the screen): the overlay goes into its picture
    // first, at that picture's size, instead of over the whole screen afterwards.
    if (&camera == overlayCamera_ && imageHooks > 0 && drawInto && !camera.targetTexture()) {
        glBindFramebuffer(GL_FRAMEBUFFER, drawInto->glFramebuffer());
        glViewport(0, 0, w, h);
        drawOverlays();
        overlayDrawn_ = true;
    }

    RenderTexture* finalTarget = drawInto;
    if (imageHooks > 0) {
        RenderTexture* dst = camera.targetTexture();
        RenderTexture* src = drawInto;
        if (dst == src) {
            // A camera with a lasting target: the effect gets a copy to read from.
            RenderTexture& copy = intermediate(src->width(), src->height(), 1);
            Graphics::blit(*src, &copy);
            src = &copy;
        }
        int left = imageHooks, slot = 2;
        for (const auto& c : comps) {
            if (!c->enabled() || !(c->hooks() & kHookRenderImage)) continue;
            RenderTexture* out =
                --left == 0 ? dst : &intermediate(src->width(), src->height(), slot);
            // The last step of the last camera onto the screen, with nothing drawn over the
            // screen after it but the interface: its copy may blend the interface's first
            // rectangles (an overlay still to come over the whole screen would go between).
            if (!out && &camera == tintCamera_ && screenTint_ && screenTint_->rects > 0 &&
                (overlays_.empty() || overlayDrawn_))
                gPendingTint = screenTint_;
            c->onRenderImage(*src, out);
            gPendingTint = nullptr;
            if (out) {
                src = out;
                slot = slot == 2 ? 3 : 2;
            }
        }
        finalTarget = dst;
    }
    if (debugLines_ && !finalTarget && !lines_.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
        drawDebugLines(camera, static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
}

void RenderSystem::drawScene(Camera& camera, int width, int height) {
    Gpu& g = *gpu_;
    // Clear.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
        case ClearFlags::Skybox: {
            const vec3 f = rgb(settings_.fogColor);
            glClearColor(f.x, f.y, f.z, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case ClearFlags::Color: {
            const vec4 c = camera.clearColor.clamped();
            glClearColor(c.x, c.y, c.z, c.w);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case ClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case ClearFlags::Nothing:
            break;
    }

    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    const glm::mat4 view = camera.viewMatrix();
    const glm::mat4 viewProj = camera.projectionMatrix(aspect) * view;
    const Frustum frustum(viewProj);
    const vec3 eye = camera.transform().position();
    // Beyond the fog's end every fragment is the fog colour. Where the camera's background
    // is that colour too, what lies wholly beyond it cannot be told from the sky: left out.
    // The margin covers rounding, so a fragment is never cut that would not be fully fogged.
    const vec3 fogRgb = rgb(settings_.fogColor);
    const bool skyIsFog =
        camera.clearFlags == ClearFlags::Skybox ||
        (camera.clearFlags == ClearFlags::Color && rgb(camera.clearColor) == fogRgb);
    const float fogEnd = settings_.fogEnd;
    const float fogHides = camera.fog && skyIsFog ? fogEnd + std::abs(fogEnd) * 1e-3f + 0.05f
                                                  : std::numeric_limits<float>::infinity();

    // The moon: the first directional light, else the scene settings.
    vec3 moonDir = glm::normalize(settings_.moonDirection);
    vec3 moonColor = rgb(settings_.moonColor);
    for (const Light* l : lights_)
        if (l->kind == LightKind::Directional) {
            moonDir = glm::normalize(l->transform().forward());
            moonColor = rgb(l->color) * std::max(l->intensity, 0.0f);
            break;
        }
    // The point lights this camera considers: the nearest to it, up to the shader's table.
    constexpr int kTable = Gpu::kMaxSceneLights;
    float lightPos[kTable * 4], lightColor[kTable * 3], lightDist[kTable];
    int lightCount = 0;
    for (const Light* l : lights_) {
        if (l->kind != LightKind::Point || l->range <= 0 || l->intensity <= 0) continue;
        const vec3 lp = l->transform().position();
        const float d = glm::length(lp - eye) - l->range;
        int at = lightCount;
        while (at > 0 && lightDist[at - 1] > d) --at;
        if (at >= kTable) continue;
        for (int k = std::min(lightCount, kTable - 1); k > at; --k) {
            lightDist[k] = lightDist[k - 1];
            std::copy_n(&lightPos[(k - 1) * 4], 4, &lightPos[k * 4]);
            std::copy_n(&lightColor[(k - 1) * 3], 3, &lightColor[k * 3]);
        }
        const vec3 lc = rgb(l->color) * l->intensity;
        lightDist[at] = d;
        std::copy_n(&lp.x, 3, &lightPos[at * 4]);
        lightPos[at * 4 + 3] = 1.0f / l->range;
        std::copy_n(&lc.x, 3, &lightColor[at * 3]);
        lightCount = std::min(lightCount + 1, kTable);
    }
    // The lights that reach a bounding sphere, nearest first, and how many. Lights inside a
    // large object (the ground) rank by their distance to the camera, so the lamps in view
    // win.
    const auto lightsReaching = [&](vec3 centre, float radius, vec4& out) {
        float best[Gpu::kLightsPerObject];
        int chosen[Gpu::kLightsPerObject];
        int n = 0;
        for (int li = 0; li < lightCount; ++li) {
            const vec3 lp(lightPos[li * 4], lightPos[li * 4 + 1], lightPos[li * 4 + 2]);
            const float gap = glm::length(lp - centre) - radius;
            if (gap * lightPos[li * 4 + 3] > 1.0f) continue;  // out of its range
            const float d = std::max(gap, 0.0f) + 0.25f * glm::length(lp - eye);
            int at = n;
            while (at > 0 && best[at - 1] > d) --at;
            if (at >= Gpu::kLightsPerObject) continue;
            for (int k = std::min(n, Gpu::kLightsPerObject - 1); k > at; --k) {
                best[k] = best[k - 1];
                chosen[k] = chosen[k - 1];
            }
            best[at] = d;
            chosen[at] = li;
            n = std::min(n + 1, Gpu::kLightsPerObject);
        }
        for (int k = 0; k < Gpu::kLightsPerObject; ++k)
            out[k] = k < n ? static_cast<float>(chosen[k]) : -1.0f;
        return n;
    };

    // Gather what is visible, each with the shader variant it needs.
    g.items.clear();
    for (MeshRenderer* r : renderers_) {
        if (!r->mesh || r->mesh->indices.empty()) continue;
        const GpuMesh& gm = g.mesh(*r->mesh);
        const glm::mat4 model = r->transform().localToWorld();
        const vec3 centre = vec3(model * vec4(gm.centre, 1));
        const float scale = std::max({glm::length(vec3(model[0])), glm::length(vec3(model[1])),
                                      glm::length(vec3(model[2]))});
        const float radius = gm.radius * scale;
        if (glm::length(centre - eye) - radius > fogHides ||
            !frustum.sphereVisible(centre, radius)) {
            ++stats_.culled;
            continue;
        }
        const bool noPixel = coversNoPixelCentre(viewProj * model, gm, width, height);
        if (noPixel) ++stats_.culled;
        const float depth = glm::dot(vec3(view[0][2], view[1][2], view[2][2]), centre) + view[3][2];
        vec4 lights;
        const int reaching = lightsReaching(centre, radius, lights);
        const int pointLit = reaching == 0   ? 0
                             : reaching <= 2 ? kPointLights | kFewLights
                                             : kPointLights;
        const auto push = [&](const Material* m) {
            if (!m) return;
            int variant = m->mainTexture() ? kTextured : 0;
            if (m->kind != MaterialKind::Unlit) variant |= kLit | pointLit;
            g.items.push_back({m, &gm, r, model, centre, radius, depth,
                               m->kind == MaterialKind::Transparent, variant, lights, noPixel});
        };
        if (r->materials.empty()) {
            push(r->material);
        } else {
            for (const Material* m : r->materials) push(m);
        }
    }
    // Opaque first, by shader variant, batched by material then mesh, each batch near to far
    // (so that hidden fragments fail the depth test early); transparent after, far to near.
    // Materials and meshes go by serial, not address, so that the order is the same in
    // every run. How many lights a point-lit object has does not move it.
    std::sort(g.items.begin(), g.items.end(), [](const Gpu::Item& a, const Gpu::Item& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        if (a.transparent) return a.viewDepth > b.viewDepth;
        const int va = a.variant & ~kFewLights, vb = b.variant & ~kFewLights;
        if (va != vb) return va < vb;
        if (a.material != b.material) return a.material->serial() < b.material->serial();
        if (a.mesh != b.mesh) return a.mesh->serial < b.mesh->serial;
        return a.viewDepth < b.viewDepth;
    });
    // What lights no pixel goes only now, so that the rest keep the order the whole list
    // sorts to, ties included (whichever of two equal items draws first shows where they meet).
    g.items.erase(std::remove_if(g.items.begin(), g.items.end(),
                                 [](const Gpu::Item& it) { return it.noPixel; }),
                  g.items.end());

    // One instance record per item, in draw order, uploaded at once.
    g.instances.clear();
    for (const Gpu::Item& it : g.items) {
        Gpu::Instance in;
        for (int c = 0; c < 4; ++c) in.model[c] = it.model[c];
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
        for (int c = 0; c < 3; ++c) in.normal[c] = vec4(nm[c], 0);
        in.color = (it.renderer->colorOverride ? *it.renderer->colorOverride : it.material->color())
                       .clamped();
        in.lights = it.lights;
        g.instances.push_back(in);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo.id());
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(g.instances.size() * sizeof(Gpu::Instance)),
                 g.instances.data(), GL_STREAM_DRAW);

    // Each program takes this camera's view and lights when it is first used in this pass.
    const std::uint64_t pass = ++g.scenePasses;
    const vec3 amb = rgb(settings_.ambient);
    const auto useProgram = [&](Gpu::Forward& fw) {
        glUseProgram(fw.program.id());
        if (fw.pass == pass) return;
        fw.pass = pass;
        glUniformMatrix4fv(fw.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniform1i(fw.tex, 0);
        glUniform3f(fw.ambient, amb.x, amb.y, amb.z);
        glUniform3f(fw.moonDir, moonDir.x, moonDir.y, moonDir.z);
        glUniform3f(fw.moonColor, moonColor.x, moonColor.y, moonColor.z);
        glUniform3f(fw.fogColor, fogRgb.x, fogRgb.y, fogRgb.z);
        if (camera.fog)
            glUniform2f(fw.fog, settings_.fogStart,
                        1.0f / std::max(settings_.fogEnd - settings_.fogStart, 1e-3f));
        else
            glUniform2f(fw.fog, 0, 0);  // no distance ever fogs
        glUniform3f(fw.eye, eye.x, eye.y, eye.z);
        if (lightCount > 0 && fw.pointPos >= 0) {
            glUniform4fv(fw.pointPos, lightCount, lightPos);
            glUniform3fv(fw.pointColor, lightCount, lightColor);
        }
    };
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // outward faces wind clockwise on screen in a left-handed view
    glDisable(GL_BLEND);

    // The software rasteriser draws a pass's tiles only once the pass is flushed, and this
    // thread meanwhile shades the vertices and sorts the triangles into tiles. With many
    // drawing threads a large pass is flushed in thirds (by triangles): they draw the first
    // part while this one prepares the rest, and the pass no longer stops midway to wait for
    // itself, as the rasteriser otherwise does at some late draws. With few threads each part
    // costs them more than the overlap gives back, so the pass goes whole. Tiles keep their
    // order of drawing, so the pixels are the same either way.
    constexpr int kPieces = 3;
    constexpr int kThreadsToSplit = 8;
    constexpr int kFewestToSplit = 4500;  // triangles
    long passTriangles = 0, submitted = 0;
    for (const Gpu::Item& it : g.items) passTriangles += it.mesh->indexCount / 3;
    int piecesFlushed =
        g.rasteriserThreads >= kThreadsToSplit && passTriangles >= kFewestToSplit ? 1 : kPieces;

    // Runs of the same variant, material and mesh are one instanced draw; it carries two
    // lights to the pixels when none of its objects has more.
    Gpu::Forward* bound = nullptr;
    const Material* boundMat = nullptr;
    bool blending = false;
    std::string err;
    for (std::size_t first = 0; first < g.items.size();) {
        const Gpu::Item& it = g.items[first];
        std::size_t last = first + 1;
        int variant = it.variant;
        while (last < g.items.size() && g.items[last].material == it.material &&
               g.items[last].mesh == it.mesh &&
               (g.items[last].variant | kFewLights) == (it.variant | kFewLights) &&
               g.items[last].transparent == it.transparent)
            variant &= g.items[last++].variant | ~kFewLights;
        const auto count = static_cast<GLsizei>(last - first);
        const std::size_t at = first;
        first = last;
        Gpu::Forward* fw = g.forwardProgram(variant, err);
        if (!fw) {
            engine_->log().warnOnce("render.shaders",
                                    "renderer: a shader did not compile, nothing is drawn: " + err);
            continue;
        }
        if (fw != bound) {
            bound = fw;
            boundMat = nullptr;  // the material's uniforms belong to the program
            useProgram(*fw);
        }
        if (it.transparent != blending) {
            blending = it.transparent;
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        if (it.material != boundMat) {
            boundMat = it.material;
            Texture* tex = boundMat->mainTexture();
            if (tex) glBindTexture(GL_TEXTURE_2D, tex->glTexture());
            const vec2 s = boundMat->mainTextureScale(), o = boundMat->mainTextureOffset();
            glUniform4f(fw->uvTransform, s.x, s.y, o.x, o.y);
            glUniform1i(fw->worldUv, boundMat->mapping == UvMapping::World ? 1 : 0);
        }
        if (piecesFlushed < kPieces && submitted * kPieces >= passTriangles * piecesFlushed) {
            glFlush();
            ++piecesFlushed;
        }
        glBindVertexArray(it.mesh->vao.id());
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo.id());
        g.pointInstances(at);
        glDrawElementsInstanced(GL_TRIANGLES, it.mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats_.drawCalls;
        stats_.triangles += it.mesh->indexCount / 3 * count;
        submitted += it.mesh->indexCount / 3 * count;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void RenderSystem::drawOverlays() {
    if (overlays_.empty()) return;
    Gpu& g = *gpu_;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(g.overlay.program.id());
    glUniform1i(g.overlay.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(g.emptyVao.id());
    for (const ScreenOverlay* o : overlays_) {
        const Material* m = o->material;
        if (!m) continue;
        const vec4 c = m->color().clamped();  // alpha below 0 draws as nothing, above 1 as 1
        if (c.w <= 0) continue;
        Texture* tex = m->mainTexture();
        glBindTexture(GL_TEXTURE_2D, tex ? tex->glTexture() : g.white.glTexture());
        const vec2 s = m->mainTextureScale(), off = m->mainTextureOffset();
        glUniform4f(g.overlay.uvTransform, s.x, s.y, off.x, off.y);
        glUniform4f(g.overlay.color, c.x, c.y, c.z, c.w);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void RenderSystem::drawDebugLines(Camera& camera, int width, int height) {
    Gpu& g = *gpu_;
    if (!g.line.program.id()) {  // made when the lines are first shown
        if (g.lineFailed) return;
        std::string err;
        g.line.program = lineProgram(err);
        if (!g.line.program.id()) {
            g.lineFailed = true;
            engine_->log().warnOnce("render.lines",
                                    "renderer: the debug line shader did not compile: " + err);
            return;
        }
        g.line.viewProj = glGetUniformLocation(g.line.program.id(), "uViewProj");
    }
    g.lineVerts.clear();
    for (const Line& l : lines_) {
        const vec4 c = l.color.clamped();
        g.lineVerts.insert(g.lineVerts.end(), {l.a.x, l.a.y, l.a.z, c.x, c.y, c.z, c.w});
        g.lineVerts.insert(g.lineVerts.end(), {l.b.x, l.b.y, l.b.z, c.x, c.y, c.z, c.w});
    }
    const glm::mat4 viewProj = camera.projectionMatrix(static_cast<float>(width) /
                                                       static_cast<float>(std::max(height, 1))) *
                               camera.viewMatrix();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(g.line.program.id());
    glUniformMatrix4fv(g.line.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glBindVertexArray(g.lineVao.id());
    glBindBuffer(GL_ARRAY_BUFFER, g.lineVbo.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.lineVerts.size() * sizeof(float)),
                 g.lineVerts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines_.size() * 2));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

void RenderSystem::endFrame() {
    if (renderedThisFrame_ && !pendingShot_.empty()) {
        std::string err;
        if (!screenshotNow(pendingShot_, err))
            engine_->log().warn("screenshot " + pendingShot_.string() + ": " + err);
        pendingShot_.clear();
    }
    lines_.clear();
}

bool RenderSystem::screenshotNow(const std::filesystem::path& path, std::string& err) {
    if (glContextGeneration() == 0) return err = "there is no picture: no GL context", false;
    gScreenSize = screenSize();
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!Graphics::readPixels(nullptr, rgba, w, h)) return err = "cannot read the screen", false;
    // GL rows run bottom up, PNG rows top down; the alpha channel is dropped.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = &rgba[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4];
            std::uint8_t* d = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (!stbi_write_png(path.string().c_str(), w, h, 3, rgb.data(), w * 3))
        return err = "cannot write " + path.string(), false;
    return true;
}

}  // namespace nw
