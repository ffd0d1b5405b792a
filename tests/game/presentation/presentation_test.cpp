/*
 * Runs the presentation components inside an engine the test drives, from JSON scenes loaded
 * through the component registry. The scaler tests go from the pure size arithmetic to the render
 * target made at load and then to the pixels read back from an offscreen window. The motion test
 * steps game time and compares transforms. The demo test builds its own engine on the real content
 * folder. In each of these the component types are registered before a scene is loaded, and a
 * screen size given through Input is set before the load as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/registry.h"
#include "game/presentation/CameraRotate.h"
#include "game/presentation/ResolutionScaler.h"
#include "game/presentation/moshki.h"
#include "game/presentation/register.h"
#include "tests/engine/render/render_test_support.h"

namespace nw {
namespace {

using test::RenderRig;

// Registration waits until the base has built the engine, and comes before any load, because a
// scene names its components by type string and the registry has to know them by then.
struct Rig : RenderRig {
    explicit Rig(bool withWindow, int w = 64, int h = 48) : RenderRig(withWindow, w, h) {
        registerPresentationComponents(engine->registry());
    }
};

// Not valid JSON as it stands: the bare SCALE token has to be replaced by scalerScene first.
// Ambient light is full white and fog begins at 100 while the box sits at z 4, which keeps the box
// a flat red that the pixel counts can recognise.
const char* kScalerScene =
    R"({"settings": {"render": {"ambient": [1, 1, 1], "fogStart": 100, "fogEnd": 200}},
  "objects": [
    {"id": "cam", "components": [{"type": "Camera", "clearFlags": "color", "clearColor": [0, 0, 1]},
                                 {"type": "ResolutionScaler", "Scale": SCALE}]},
    {"id": "box", "position": [0.3, 0.2, 4], "rotation": [0, 0, 33],
     "components": [{"type": "MeshRenderer", "mesh": "asset:mesh/box", "material": "asset:material/red"}]}]})";

// The search is case-sensitive, so it passes over "ResolutionScaler" and the "Scale" key and lands
// on the token, whose length is the 5. A scale of 2 becomes "2.000000", which JSON reads as a
// number.
std::string scalerScene(float scale) {
    std::string s = kScalerScene;
    s.replace(s.find("SCALE"), 5, std::to_string(scale));
    return s;
}

TEST(ResolutionScaler, TargetIsTheScreenDividedByScaleWithHalvesToEven) {
    struct Case {
        vec2 screen;
        float scale;
        glm::ivec2 size;
    };
    // The two half cases work as a pair: rounding halves up would turn 540.5 into 541, and cutting
    // them off would turn 541.5 into 541. In the last case 3 / 8 is 0.375, which would round to 0,
    // so a side of at least one pixel is expected.
    const Case cases[] = {
        {{1920, 1080}, 1, {1920, 1080}}, {{1920, 1080}, 2, {960, 540}},
        {{1920, 1081}, 2, {960, 540}},  // 540.5 goes to the even 540
        {{1920, 1083}, 2, {960, 542}},  // 541.5 goes to the even 542
        {{1280, 720}, 3, {427, 240}},    {{3, 3}, 8, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolutionScaler::reducedSize(c.screen, c.scale), c.size)
            << c.screen.x << "x" << c.screen.y << " / " << c.scale;
}

TEST(ResolutionScaler, MakesItsTargetOnCreationAndKeepsItsSize) {
    Rig rig(false);  // no window: the screen is Input's
    // Has to come before the load, since the target is sized when the component is created.
    rig.engine->input().setScreenSize({1920, 1081});
    ASSERT_TRUE(rig.load(scalerScene(2)));
    auto* scaler = rig.engine->scene().findById("cam")->getComponent<ResolutionScaler>();
    ASSERT_TRUE(scaler->texture);
    EXPECT_EQ(scaler->texture->width(), 960);
    EXPECT_EQ(scaler->texture->height(), 540);
    EXPECT_EQ(scaler->texture->depthBits(), 24);
    EXPECT_EQ(scaler->texture->antiAliasing(), 1);
    // The scene gives the scaler no camera reference; it is expected to have found the Camera on
    // its own object.
    EXPECT_EQ(scaler->cameraComponent, rig.engine->scene().findById("cam")->getComponent<Camera>());
    // The device turns over: the target keeps its first size.
    rig.engine->input().setScreenSize({1081, 1920});
    rig.frame();
    EXPECT_EQ(scaler->texture->width(), 960);
    EXPECT_EQ(scaler->texture->height(), 540);
    EXPECT_EQ(ResolutionScaler().Scale, 2);
}

// Zero cannot be used as a divisor, so the target is expected to be as wide as the screen, 640,
// and the latest warning has to name the field at fault.
TEST(ResolutionScaler, AScaleOfZeroRendersFullSizeWithAWarning) {
    Rig rig(false);
    rig.engine->input().setScreenSize({640, 360});
    ASSERT_TRUE(rig.load(scalerScene(0)));
    auto* scaler = rig.engine->scene().findById("cam")->getComponent<ResolutionScaler>();
    EXPECT_EQ(scaler->texture->width(), 640);
    ASSERT_FALSE(rig.engine->log().warnings().empty());
    EXPECT_NE(rig.engine->log().warnings().back().find("Scale"), std::string::npos);
}

// Every block of scale x scale screen pixels is one colour: the enlargement is point
// filtered. With a tilted box there are edges in every direction.
TEST(ResolutionScaler, EnlargesTheReducedImageWithHardPixelEdges) {
    // Each of these scales divides both 64 and 48, so whole blocks cover the screen with no
    // remainder: scale 4 gives 16 x 12 blocks.
    for (int scale : {1, 2, 4}) {
        SCOPED_TRACE("Scale " + std::to_string(scale));
        Rig rig(true, 64, 48);
        NW_REQUIRE_WINDOW(rig);
        ASSERT_TRUE(rig.load(scalerScene(static_cast<float>(scale))));
        auto* scaler = rig.engine->scene().findById("cam")->getComponent<ResolutionScaler>();
        EXPECT_EQ(scaler->texture->width(), 64 / scale);
        rig.frame();
        rig.readScreen();
        int mixed = 0, reds = 0, blues = 0;
        for (int by = 0; by < 48; by += scale)
            for (int bx = 0; bx < 64; bx += scale) {
                const vec4 first = rig.at(bx, by);
                // Compares the block with its own top-left sample exactly. Smooth filtering would
                // blend neighbouring texels and make samples inside a block differ.
                for (int y = by; y < by + scale; ++y)
                    for (int x = bx; x < bx + scale; ++x)
                        if (rig.at(x, y) != first) ++mixed;
                if (first.x > 0.9f && first.z < 0.1f) ++reds;
                if (first.z > 0.9f && first.x < 0.1f) ++blues;
            }
        EXPECT_EQ(mixed, 0);
        // Both the box and the background are there, and nothing in between (no blending).
        EXPECT_GT(reds, 0);
        EXPECT_GT(blues, 0);
        // Red and blue blocks together must make up the whole screen, 192 at scale 4. A single
        // blended block would fall in neither count and leave the sum short.
        EXPECT_EQ(reds + blues, (64 / scale) * (48 / scale));
        // The camera's target is the screen again after its render.
        EXPECT_EQ(scaler->cameraComponent->targetTexture(), nullptr);
    }
}

TEST(AmbientMotion, TurnsByGameTimeAndStandsStillWhilePaused) {
    Rig rig(false);
    ASSERT_TRUE(rig.load(R"({"objects": [
        {"id": "menuCam", "position": [10, 2, 0], "components": [{"type": "CameraRotate"}]},
        {"id": "flies", "position": [1, 1, 1], "components": [{"type": "moshki", "speed": 90}]}]})"));
    Transform& cam = rig.engine->scene().findById("menuCam")->transform();
    Transform& flies = rig.engine->scene().findById("flies")->transform();
    EXPECT_EQ(rig.engine->scene().findById("flies")->getComponent<moshki>()->speed, 90);

    // Frames still run here but game time does not advance, so motion counted per frame rather
    // than per game second would show up.
    rig.engine->time().timeScale = 0;
    for (int i = 0; i < 30; ++i) rig.frame();
    EXPECT_NEAR(glm::length(cam.position() - vec3(10, 2, 0)), 0, 1e-5f);
    EXPECT_NEAR(flies.eulerAngles().y, 0, 1e-4f);

    // One second of game time: 30 degrees about the world's up axis, 90 about its own.
    rig.engine->time().timeScale = 1;
    for (int i = 0; i < 4; ++i) rig.engine->frame(0.25f);
    const vec3 p = cam.position();
    EXPECT_NEAR(p.y, 2, 1e-4f);
    // Turning about the world's up axis keeps the height and the distance from that axis, so the
    // camera stays on a circle of radius 10. It began at x = 10, z = 0, so the arc cosine of x /
    // 10 is the angle travelled: 30 degrees leaves x near 8.66.
    EXPECT_NEAR(glm::length(vec2(p.x, p.z)), 10, 1e-3f);
    EXPECT_NEAR(glm::degrees(std::acos(p.x / 10)), 30, 0.05f);
    EXPECT_NEAR(cam.eulerAngles().y, 30, 0.05f);  // turning with its path, not only moving
    EXPECT_NEAR(flies.eulerAngles().y, 90, 0.05f);
    EXPECT_EQ(flies.position(), vec3(1, 1, 1));
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// The demo scene on the game's own content: it loads, every material there is valid, and
// it renders a picture that is dark but not black.
TEST(PresentationDemo, TheDemoSceneRendersOnTheGamesContent) {
    // Declared ahead of the engine so that, when an ASSERT leaves the test early, the engine is
    // destroyed while the window still exists.
    std::unique_ptr<Window> window;
    std::string err;
    WindowConfig wc;
    wc.offscreen = true;
    wc.width = 160;
    wc.height = 90;
    window = Window::open(wc, err);
    EngineConfig cfg;
    cfg.contentDir = std::string(NW_SOURCE_DIR) + "/content";
    auto engine = std::make_unique<Engine>(cfg);
    engine->log().quiet = true;
    installRender(*engine);
    registerPresentationComponents(engine->registry());
    auto* rs = engine->system<RenderSystem>();
    if (window) rs->setWindow(window.get());

    // The file name without its extension is the asset name. EXPECT rather than ASSERT lets one
    // run report each material that fails to load.
    for (const auto& f : std::filesystem::directory_iterator(cfg.contentDir / "materials")) {
        std::string merr;
        EXPECT_TRUE(engine->assets().get("material", f.path().stem().string(), merr)) << merr;
    }
    std::ifstream in(std::string(NW_SOURCE_DIR) + "/tests/game/presentation/demo_scene.json");
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(engine->loadSceneFromJson("demo", text, "demo_scene.json", err)) << err;
    EXPECT_TRUE(engine->log().warnings().empty());
    // The skip comes after the material and scene checks, so those still count on a machine that
    // cannot make a window.
    if (!window) GTEST_SKIP() << "no GL context can be made here: " << err;
    engine->frame(1.0f / 60);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(Graphics::readPixels(nullptr, px, w, h));
    double sum = 0;
    // Four bytes a pixel, with the fourth left out of the sum. Dividing by 3 channels, the pixel
    // count and 255 puts the mean between 0 and 1, so the limits below are roughly 8 and 89 on the
    // byte scale.
    for (std::size_t i = 0; i < px.size(); i += 4) sum += px[i] + px[i + 1] + px[i + 2];
    const double mean = sum / (3.0 * w * h * 255.0);
    EXPECT_GT(mean, 0.03);  // things can be made out
    EXPECT_LT(mean, 0.35);  // and it is night
    engine.reset();
}

}  // namespace
}  // namespace nw
