#pragma once
// Helpers of the renderer's tests: a content folder of test materials, an engine with the
// renderer installed, an offscreen window, and pixel reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/platform/window.h"
#include "engine/render/render.h"

namespace nw::test {

// A fresh folder under the system's temporary folder, removed at the end.
struct RenderTempDir {
    std::filesystem::path path;
    RenderTempDir() {
        static int n = 0;
        path = std::filesystem::temp_directory_path() /
               ("nw_render_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::create_directories(path);
    }
    ~RenderTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const std::string& rel, const std::string& text) const {
        const auto p = path / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
};

// Materials with exact colours, so that pixels can be predicted.
inline void writeTestContent(const RenderTempDir& d) {
    d.write("materials/red.json", R"({"kind": "lit", "color": [1, 0, 0]})");
    d.write("materials/white.json", R"({"kind": "unlit", "color": [1, 1, 1]})");
    d.write("materials/checker.json", R"({"kind": "unlit", "texture": "checker2"})");
    d.write("materials/overlay.json", R"({"kind": "transparent", "color": [1, 1, 1, 0]})");
    d.write("textures/checker2.json",
            R"({"generator": "checker", "size": 8, "scale": 2, "colors": [[0, 0, 0], [1, 1, 1]]})");
}

// Scene settings that make lighting plain: full moonlight straight from behind the
// camera and no fog within the test scenes.
inline const char* kPlainLight =
    R"({"render": {"ambient": [0.2, 0.2, 0.2], "moonColor": [0.8, 0.8, 0.8],
        "moonDirection": [0, 0, 1], "fogColor": [0, 0, 0], "fogStart": 100, "fogEnd": 200}})";

// An engine with the renderer on a content folder of test materials; the window, when one
// can be made, is its screen.
struct RenderRig {
    RenderTempDir dir;
    std::unique_ptr<Engine> engine;
    RenderSystem* rs = nullptr;
    std::unique_ptr<Window> window;
    std::string windowError;

    explicit RenderRig(bool withWindow, int w = 64, int h = 48) {
        writeTestContent(dir);
        if (withWindow) {
            WindowConfig wc;
            wc.offscreen = true;
            wc.width = w;
            wc.height = h;
            window = Window::open(wc, windowError);
        }
        EngineConfig cfg;
        cfg.contentDir = dir.path;
        cfg.headless = true;
        engine = std::make_unique<Engine>(cfg);
        engine->log().quiet = true;
        installRender(*engine);
        rs = engine->system<RenderSystem>();
        if (window) {
            rs->setWindow(window.get());
            engine->input().setScreenSize(window->size());
        }
    }
    ~RenderRig() {
        engine.reset();  // GL objects go while the context is still there
        window.reset();
    }
    bool load(const std::string& json) {
        std::string err;
        const bool ok = engine->loadSceneFromJson("test", json, "test.json", err);
        EXPECT_TRUE(ok) << err;
        return ok;
    }
    void frame() { engine->frame(1.0f / 60); }

    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    void readScreen() { ASSERT_TRUE(Graphics::readPixels(nullptr, pixels, width, height)); }
    // The screen pixel at (x, y) from the bottom left, 0..1.
    vec4 at(int x, int y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    vec4 atWorld(const Camera& cam, vec3 world) const {
        const vec3 s =
            cam.worldToScreenPoint(world, {static_cast<float>(width), static_cast<float>(height)});
        return at(static_cast<int>(s.x), static_cast<int>(s.y));
    }
};

#define NW_REQUIRE_WINDOW(rig) \
    if (!(rig).window) GTEST_SKIP() << "no GL context can be made here: " << (rig).windowError

}  // namespace nw::test
