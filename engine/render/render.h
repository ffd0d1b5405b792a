#pragma once
// The renderer: a forward renderer for low-poly night scenes.
//
// Components "Camera", "MeshRenderer", "Light", "ScreenOverlay" (components.h); asset kinds
// "material" (per scene: content/materials/NAME.json), "texture" (procedural:
// content/textures/NAME.json or a generator's own name) and "mesh" (the primitives of
// engine/core/mesh.h, or content/meshes/NAME.json recipes made of them).
//
// Every GL object is made on first draw. Without a GL context (headless runs that take no
// screenshot) the components and assets are data only and nothing touches GL.
//
// A frame (step 6): each active camera by depth: its before-render hooks, the scene drawn
// into its target (opaque batched by material, then transparent back to front), its
// after-render hooks, then its render-image hooks; then the screen overlays; the user
// interface draws after this system. When the last camera to reach the screen gets there
// through its render-image hooks (a reduced-size picture enlarged), the overlays are drawn
// into its picture before those hooks instead, at the picture's size. Debug lines (F3) draw
// over every camera that renders to the screen (and the overlays then keep to the screen).
// Cameras whose picture could not be seen are left out, hooks and all: those that draw to the
// screen while an opaque interface panel covers it, and those before a camera that clears
// the screen and draws straight onto it (no hooks of its own); see render().
//
// Scene settings, "render" section (defaults in RenderSettings):
//   {"ambient": [r, g, b], "fogColor": [r, g, b], "fogStart": 10, "fogEnd": 60,
//    "moonDirection": [x, y, z], "moonColor": [r, g, b]}
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/system.h"
#include "engine/render/components.h"
#include "engine/render/material.h"

namespace nw {

struct ScreenTint;

class Engine;
class Window;

struct RenderSettings {
    Color ambient{0.12f, 0.13f, 0.18f, 1};     // faint, so shadowed sides still read
    Color fogColor{0.05f, 0.06f, 0.09f, 1};    // close to the night sky
    float fogStart = 10;                       // metres from the camera: fog begins
    float fogEnd = 60;                         // fully fogged
    vec3 moonDirection{-0.35f, -1.0f, 0.45f};  // the way the moonlight travels
    Color moonColor{0.32f, 0.38f, 0.58f, 1};   // bluish

    // Reads the scene's "render" section; a bad entry is named in warnings and keeps its
    // default.
    static RenderSettings fromJson(const nlohmann::json& section,
                                   std::vector<std::string>& warnings);
};

// Image copies between render textures and the screen.
struct Graphics {
    // Copies src over the whole of dst (null: the screen), scaled with src's filter mode
    // (point: nearest neighbour). Needs a GL context; without one it does nothing.
    static void blit(RenderTexture& src, RenderTexture* dst);
    // RGBA pixels, rows from the bottom up, of a render texture or (null) the screen.
    static bool readPixels(RenderTexture* src, std::vector<std::uint8_t>& rgba, int& width,
                           int& height);
};

class RenderSystem : public System {
  public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;
    int order() const override { return 50; }  // before the interface (100)

    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    void beginFrame() override;
    void render() override;
    void endFrame() override;

    // The window whose default framebuffer is the screen. Without one the screen size is
    // Input's.
    void setWindow(Window* window) { window_ = window; }
    vec2 screenSize() const;
    const RenderSettings& settings() const { return settings_; }
    RenderSettings& settings() { return settings_; }

    // Written as PNG after the next rendered frame (with the interface on it).
    void requestScreenshot(std::filesystem::path path);
    // Writes what the screen shows now. False with err when there is no picture to take.
    bool screenshotNow(const std::filesystem::path& path, std::string& err);

    // Debug lines for this frame, in world space; drawn while F3 has them shown.
    bool debugLinesShown() const { return debugLines_; }
    void setDebugLinesShown(bool on) { debugLines_ = on; }
    void addDebugLine(vec3 a, vec3 b, Color color);

    // Counts of the last rendered frame (tests, benchmarks).
    struct Stats {
        int cameras = 0, drawCalls = 0, triangles = 0, culled = 0;
    };
    const Stats& stats() const { return stats_; }
    // Whether GL objects have been made in the current context.
    bool graphicsReady() const;
    // Links every program the renderer may use, so that the build cache keeps their binaries
    // (the build fills the cache that ships with the game this way). False, with which one
    // failed in err, when one does not link or there is no context.
    bool bakePrograms(std::string& err);

    // Registration by the components as they come alive and go.
    void add(Camera* c);
    void remove(Camera* c);
    void add(MeshRenderer* r);
    void remove(MeshRenderer* r);
    void add(Light* l);
    void remove(Light* l);
    void add(ScreenOverlay* o);
    void remove(ScreenOverlay* o);

    Engine& engine() const { return *engine_; }
    // The mesh loader hands each mesh over: GL copies are keyed by mesh, and holding them
    // keeps those keys from being reused.
    void keepMesh(std::shared_ptr<Mesh> m) { keptMeshes_.push_back(std::move(m)); }

  private:
    struct Gpu;
    void renderCamera(Camera& camera);
    void drawScene(Camera& camera, int width, int height);
    void drawOverlays();
    void drawDebugLines(Camera& camera, int width, int height);
    RenderTexture& intermediate(int width, int height, int slot);
    bool ensureGpu();

    Engine* engine_;
    Window* window_ = nullptr;
    RenderSettings settings_;
    std::unique_ptr<Gpu> gpu_;
    std::vector<Camera*> cameras_;
    // The cameras alive, each with whether it has drawn since it came alive. One that has
    // not draws in its second frame even under an opaque panel, so that the rasteriser
    // compiles its shaders behind the loading screen (or the black of a cut) rather than in
    // the first frame that shows its picture; the first frame stays quick.
    std::vector<std::pair<const Camera*, bool>> drawnOnce_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Light*> lights_;
    std::vector<ScreenOverlay*> overlays_;
    std::vector<std::unique_ptr<RenderTexture>> intermediates_;
    std::vector<std::shared_ptr<Mesh>> keptMeshes_;
    struct Line {
        vec3 a, b;
        Color color;
    };
    std::vector<Line> lines_;
    bool debugLines_ = false;
    bool renderedThisFrame_ = false;
    Camera* overlayCamera_ = nullptr;  // the camera that may draw the overlay this frame
    bool overlayDrawn_ = false;
    Camera* tintCamera_ = nullptr;      // the camera whose copy may blend screenTint_
    ScreenTint* screenTint_ = nullptr;  // the interface's, for this frame
    std::filesystem::path pendingShot_;
    Stats stats_;
};

// Registers the components, the asset kinds and the system.
void installRender(Engine& engine);

}  // namespace nw
