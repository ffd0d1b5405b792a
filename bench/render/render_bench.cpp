// A rendered frame on the software rasteriser: a night scene of about 20,000 triangles at
// half of 1920 x 1080 through the ResolutionScaler, and the enlargement blit alone.
// Run with SDL_VIDEODRIVER=offscreen (set here when unset). Each iteration ends with
// glFinish, so the time includes the rasteriser's work, not only the commands.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/platform/window.h"
#include "engine/render/render.h"
#include "game/presentation/ResolutionScaler.h"
#include "game/presentation/register.h"

namespace nw {
namespace {

// Holds the window and the engine that the benchmarks below draw with. A null engine means that
// setup failed and err says why, so callers test it before they touch rs, which points into the
// engine.
struct Stage {
    std::unique_ptr<Window> window;
    std::unique_ptr<Engine> engine;
    RenderSystem* rs = nullptr;
    std::string err;

    Stage() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The setenv call above does not overwrite, so a driver chosen in the environment wins. It
        // must come before the window is opened.
        WindowConfig wc;
        wc.offscreen = true;
        wc.width = 1920;
        wc.height = 1080;
        window = Window::open(wc, err);
        if (!window) return;
        EngineConfig cfg;
        cfg.contentDir = std::string(NW_SOURCE_DIR) + "/content";
        cfg.headless = true;
        engine = std::make_unique<Engine>(cfg);
        engine->log().quiet = true;
        installRender(*engine);
        registerPresentationComponents(engine->registry());
        rs = engine->system<RenderSystem>();
        rs->setWindow(window.get());
        engine->input().setScreenSize(window->size());
        // A scene that fails to load drops the engine too, so that one null test covers every way
        // setup can fail.
        if (!engine->loadSceneFromJson("bench", scene(), "bench.json", err)) engine.reset();
    }
    ~Stage() {
        // The engine was handed a raw pointer to the window, so it has to go first.
        engine.reset();
        window.reset();
    }

    // A forest clearing: ground, a road, trees (trunk and crown), crates, fences, lamps.
    static std::string scene() {
        // The first block leaves the object array open. Each later piece therefore starts with a
        // comma, and the closing brackets are written once at the end.
        std::ostringstream s;
        s << R"({"objects": [
          {"id": "cam", "position": [0, 1.7, -20], "rotation": [8, 0, 0], "components": [
            {"type": "Camera", "fieldOfView": 60, "farClip": 120},
            {"type": "ResolutionScaler", "Scale": 2}]},
          {"id": "ground", "position": [0, -0.5, 30], "scale": [120, 1, 120], "components": [
            {"type": "MeshRenderer", "mesh": "asset:mesh/box", "material": "asset:material/grass"}]},
          {"id": "road", "position": [0, 0.02, 30], "scale": [6, 0.04, 120], "components": [
            {"type": "MeshRenderer", "mesh": "asset:mesh/box", "material": "asset:material/asphalt"}]})";
        int n = 0;
        // 48 trees: 96-triangle trunks and 288-triangle crowns.
        for (int i = 0; i < 48; ++i) {
            // Trees alternate between the two sides, 5 to 13 from the middle and so clear of the
            // road. Tree 3 gets 5 + 21 % 9 = 8 on the right, at z = -10 + 4.5 = -5.5.
            const float x = (i % 2 ? 1.0f : -1.0f) * (5.0f + static_cast<float>((i * 7) % 9));
            const float z = -10.0f + static_cast<float>(i) * 1.5f;
            s << R"(, {"id": "trunk)" << n << R"(", "position": [)" << x << ", 1.5, " << z
              << R"(], "scale": [0.4, 3, 0.4], "components": [{"type": "MeshRenderer", "mesh": "asset:mesh/cylinder", "material": "asset:material/bark"}]})";
            s << R"(, {"id": "crown)" << n << R"(", "position": [)" << x << ", 4, " << z
              << R"(], "scale": [2.5, 2.5, 2.5], "components": [{"type": "MeshRenderer", "mesh": "asset:mesh/sphere", "material": "asset:material/leaves"}]})";
            ++n;
        }
        // 40 crates and 160 fence boards: about 20,800 triangles in all.
        for (int i = 0; i < 40; ++i)
            s << R"(, {"id": "crate)" << i << R"(", "position": [)"
              << (static_cast<float>(i % 8) - 4) * 1.2f << ", 0.5, " << 20 + (i / 8) * 3
              << R"(], "rotation": [0, )" << i * 17
              << R"(, 0], "components": [{"type": "MeshRenderer", "mesh": "asset:mesh/box", "material": "asset:material/planks"}]})";
        // The integer division pairs the boards: 0 and 1 both stand at z = -10, on opposite sides,
        // and the last pair at 53.2. At 12 triangles a box, the count is 48 * 384 + 200 * 12 =
        // 20,832 before ground and road.
        for (int i = 0; i < 160; ++i)
            s << R"(, {"id": "fence)" << i << R"(", "position": [)" << (i % 2 ? 18 : -18)
              << ", 0.8, " << (static_cast<float>(i / 2) * 0.8f - 10)
              << R"(], "scale": [0.1, 1.6, 0.6], "components": [{"type": "MeshRenderer", "mesh": "asset:mesh/box", "material": "asset:material/metalFence"}]})";
        // Lamps alternate just outside the road's edges, one every 10 along it from z = 0 to 50.
        for (int i = 0; i < 6; ++i)
            s << R"(, {"id": "lamp)" << i << R"(", "position": [)" << (i % 2 ? 3.2f : -3.2f)
              << ", 3, " << i * 10
              << R"(], "components": [{"type": "Light", "kind": "point", "range": 12, "intensity": 1.2}]})";
        s << "]}";
        return s.str();
    }
};

Stage& stage() {
    // Built on the first call and then shared, so the benchmarks run in one window and one GL
    // context, and setup is paid for once. A failed setup is not tried again: each benchmark that
    // asks for it is skipped with the same message.
    static Stage s;
    return s;
}

void BM_FrameThroughResolutionScaler(benchmark::State& state) {
    Stage& st = stage();
    if (!st.engine) return state.SkipWithError(("no scene: " + st.err).c_str());
    st.engine->frame(1.0f / 60);  // GL objects made outside the timing
    glFinish();
    for (auto _ : state) {
        st.engine->frame(1.0f / 60);
        glFinish();
    }
    // Read after the loop, so it costs no measured time. The numbers are reported as they stand,
    // not divided by the iteration count.
    const auto& s = st.rs->stats();
    state.counters["triangles"] = s.triangles;
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["culled"] = s.culled;
}
// Wall time is used because the processor time of the calling thread would leave out rasteriser
// work done on other threads.
BENCHMARK(BM_FrameThroughResolutionScaler)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnlargementBlitOnly(benchmark::State& state) {
    Stage& st = stage();
    if (!st.engine) return state.SkipWithError(("no scene: " + st.err).c_str());
    // Half the window in each direction, so every texel fills a block of 2 by 2 pixels in a 1920 x
    // 1080 window.
    RenderTexture small(960, 540, 24);
    small.setFilterMode(FilterMode::Point);
    st.engine->frame(1.0f / 60);  // the screen size is known to the blit from here on
    // One untimed blit, finished before the loop, keeps first-use costs out of the result.
    Graphics::blit(small, nullptr);
    glFinish();
    for (auto _ : state) {
        Graphics::blit(small, nullptr);
        glFinish();
    }
}
BENCHMARK(BM_EnlargementBlitOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same enlargement drawn as one screen-filling triangle that fetches the nearest texel,
// to compare with the framebuffer blit on the rasteriser at hand.
void BM_EnlargementDrawnOnly(benchmark::State& state) {
    Stage& st = stage();
    if (!st.engine) return state.SkipWithError(("no scene: " + st.err).c_str());
    RenderTexture small(960, 540, 24);
    st.engine->frame(1.0f / 60);
    // Makes the corners from the vertex number, without a vertex buffer. Numbers 0, 1 and 2 give p
    // = (0, 0), (2, 0) and (0, 2), hence the clip positions (-1, -1), (7, -1) and (-1, 7). That
    // triangle contains the whole screen square, so no diagonal seam crosses the picture.
    const char* vs = R"(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 4.0 - 1.0, 0.0, 1.0);
})";
    // Fragment coordinates lie at pixel centres and the conversion to integers cuts off the
    // fraction. With a scale of 0.5, pixel 3 reads 3.5 * 0.5 = 1.75, so texel 1, the same as pixel
    // 2. texelFetch ignores the texture's filter, which is why none is set here.
    const char* fs = R"(#version 330 core
uniform sampler2D uTex;
uniform vec2 uScale;
out vec4 fragColor;
void main() { fragColor = texelFetch(uTex, ivec2(gl_FragCoord.xy * uScale), 0); })";
    auto shader = [](GLenum kind, const char* src) {
        const GLuint sh = glCreateShader(kind);
        glShaderSource(sh, 1, &src, nullptr);
        glCompileShader(sh);
        return sh;
    };
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, shader(GL_VERTEX_SHADER, vs));
    glAttachShader(prog, shader(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(prog);
    GLint linked = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    // This one test covers compile errors as well, since a program with a shader that did not
    // compile cannot link.
    if (!linked) return state.SkipWithError("the enlargement shader did not link");
    GLuint vao = 0;
    // Holds no attributes, but a core profile refuses to draw unless a vertex array is bound.
    glGenVertexArrays(1, &vao);
    const vec2 screen = st.window->size();
    // Sets the state it depends on at each call, because the engine's frame before it may have
    // left another framebuffer, viewport or program bound. Depth test, blending and culling are
    // off so that nothing can reject or mix the triangle's pixels.
    auto draw = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, GLsizei(screen.x), GLsizei(screen.y));
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(prog);
        glUniform1i(glGetUniformLocation(prog, "uTex"), 0);
        glUniform2f(glGetUniformLocation(prog, "uScale"), 960.0f / screen.x, 540.0f / screen.y);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, small.glColorTexture());
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    };
    draw();
    glFinish();
    for (auto _ : state) {
        draw();
        glFinish();
    }
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(prog);
}
BENCHMARK(BM_EnlargementDrawnOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a frame costs the rasteriser before anything is drawn: clearing the screen.
void BM_ScreenClearOnly(benchmark::State& state) {
    Stage& st = stage();
    if (!st.engine) return state.SkipWithError(("no scene: " + st.err).c_str());
    // One full frame first, so the loop starts from the same kind of GL state as the other
    // benchmarks.
    st.engine->frame(1.0f / 60);
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Waits for the clear to be carried out; otherwise the loop could measure little more than
        // issuing the commands.
        glFinish();
    }
}
BENCHMARK(BM_ScreenClearOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace nw

// Defines main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
