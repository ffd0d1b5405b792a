#include <gtest/gtest.h>

#include <fstream>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "tests/engine/render/render_test_support.h"

namespace nw {
namespace {

using test::RenderRig;

// A camera at the origin looking along +Z (or where `cameraAt` says), with the plain light,
// and the objects given.
std::string sceneWith(const std::string& objects,
                      const std::string& camera = R"("clearFlags": "color",
    "clearColor": [0, 0, 1])",
                      const std::string& settings = test::kPlainLight) {
    return R"({"settings": )" + settings + R"(, "objects": [
        {"id": "cam", "components": [{"type": "Camera", "fieldOfView": 60, )" +
           camera + R"(}]})" + (objects.empty() ? "" : ", ") + objects + "]}";
}

std::string box(const std::string& id, vec3 p, const std::string& material, float scale = 1) {
    return R"({"id": ")" + id + R"(", "position": [)" + std::to_string(p.x) + ", " +
           std::to_string(p.y) + ", " + std::to_string(p.z) + R"(], "scale": [)" +
           std::to_string(scale) + ", " + std::to_string(scale) + ", " + std::to_string(scale) +
           R"(], "components": [{"type": "MeshRenderer", "mesh": "asset:mesh/box", "material": "asset:material/)" +
           material + R"("}]})";
}

Camera& cameraOf(RenderRig& rig) {
    return *rig.engine->scene().findById("cam")->getComponent<Camera>();
}

bool near(vec4 a, vec4 b, float tol = 0.05f) {
    return glm::all(glm::lessThan(glm::abs(a - b), vec4(tol)));
}

TEST(Renderer, ALitBoxIsDrawnWhereItStandsInItsColour) {
    struct Case {
        vec3 position;
        vec3 probe;  // a world point on the box's near face
        vec3 empty;  // a world point beside it, where the clear colour shows
    };
    // Left-handed: +X is to the right of a camera looking along +Z, +Y is up.
    const Case cases[] = {
        {{0, 0, 4}, {0, 0, 3.5f}, {1.5f, 0, 3.5f}},
        {{1.5f, 0, 5}, {1.5f, 0, 4.5f}, {-1.5f, 0, 4.5f}},
        {{0, 1, 5}, {0, 1, 4.5f}, {0, -1, 4.5f}},
    };
    for (const Case& c : cases) {
        RenderRig rig(true);
        NW_REQUIRE_WINDOW(rig);
        ASSERT_TRUE(rig.load(sceneWith(box("b", c.position, "red"))));
        rig.frame();
        rig.readScreen();
        Camera& cam = cameraOf(rig);
        const vec3 s = cam.worldToScreenPoint(c.probe, {64, 48});
        EXPECT_EQ(c.probe.x > 0.1f, s.x > 33) << "x " << c.probe.x;
        EXPECT_TRUE(near(rig.atWorld(cam, c.probe), {1, 0, 0, 1}))
            << "box at " << c.position.x << "," << c.position.y << "," << c.position.z;
        EXPECT_TRUE(near(rig.atWorld(cam, c.empty), {0, 0, 1, 1})) << "beside " << c.position.x;
        EXPECT_EQ(rig.rs->stats().drawCalls, 1);
        EXPECT_EQ(rig.rs->stats().triangles, 12);
    }
}

TEST(Renderer, ObjectsBehindTheCameraAreCulledAndShadingFollowsTheMoon) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    // Moonlight from the right: the face toward the camera gets only the ambient.
    const std::string side =
        R"({"render": {"ambient": [0.2, 0.2, 0.2], "moonColor": [0.8, 0.8, 0.8],
        "moonDirection": [-1, 0, 0], "fogStart": 100, "fogEnd": 200}})";
    ASSERT_TRUE(
        rig.load(sceneWith(box("b", {0, 0, 4}, "red") + ", " + box("behind", {0, 0, -4}, "red"),
                           R"("clearFlags": "color", "clearColor": [0, 0, 1])", side)));
    rig.frame();
    rig.readScreen();
    EXPECT_EQ(rig.rs->stats().culled, 1);
    EXPECT_TRUE(near(rig.atWorld(cameraOf(rig), {0, 0, 3.5f}), {0.2f, 0, 0, 1}));
}

TEST(Renderer, AnObjectBetweenPixelCentresIsLeftOutAndOneOverACentreIsDrawn) {
    // A 1 cm box 4 m off is a tenth of a pixel (64 x 48, 60 degrees: ~9.6 cm a pixel). Ahead
    // it sits on the corner where four pixels meet; half a pixel up and right, on a centre.
    struct Case {
        vec3 position;
        bool drawn;
    };
    const float half = 0.5f * 2 * std::tan(glm::radians(30.0f)) * 4 / 48;
    const Case cases[] = {
        {{0, 0, 4}, false},
        {{half, half, 4}, true},
        {{half, 0, 4}, false},  // on a centre's column, between two rows
    };
    for (const Case& c : cases) {
        RenderRig rig(true);
        NW_REQUIRE_WINDOW(rig);
        ASSERT_TRUE(rig.load(sceneWith(box("b", c.position, "red", 0.01f))));
        rig.frame();
        rig.readScreen();
        EXPECT_EQ(rig.rs->stats().culled, c.drawn ? 0 : 1) << c.position.x << "," << c.position.y;
        EXPECT_EQ(rig.rs->stats().triangles, c.drawn ? 12 : 0) << c.position.x;
        EXPECT_EQ(near(rig.atWorld(cameraOf(rig), c.position), {1, 0, 0, 1}), c.drawn)
            << c.position.x << "," << c.position.y;
    }
}

TEST(Renderer, AnObjectBesideThePictureIsLeftOutThoughItsBoundingSphereReachesIn) {
    // A pole 30 m tall, 8 m to the left of the view 4 m ahead (the view is 3.1 m to each
    // side there): its 15 m bounding sphere reaches into the view, its box does not. The same
    // pole 2 m to the left shows.
    const auto pole = [](float x) {
        return R"({"id": "pole", "position": [)" + std::to_string(x) +
               R"(, 0, 4], "scale": [0.2, 30, 0.2], "components": [{"type": "MeshRenderer",
            "mesh": "asset:mesh/box", "material": "asset:material/red"}]})";
    };
    for (const float x : {-8.0f, -2.0f}) {
        RenderRig rig(true);
        NW_REQUIRE_WINDOW(rig);
        ASSERT_TRUE(rig.load(sceneWith(pole(x))));
        rig.frame();
        EXPECT_EQ(rig.rs->stats().culled, x < -3 ? 1 : 0) << x;
        EXPECT_EQ(rig.rs->stats().triangles, x < -3 ? 0 : 12) << x;
    }
}

TEST(Renderer, PointLightsLightWhatIsInTheirRange) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    // No ambient and no moon: only the lamps light anything.
    const std::string dark = R"({"render": {"ambient": [0, 0, 0], "moonColor": [0, 0, 0],
        "fogStart": 100, "fogEnd": 200}})";
    const std::string lamp = R"({"id": "lamp", "position": [-1.2, 0, 2], "components": [
        {"type": "Light", "kind": "point", "color": [1, 1, 1], "intensity": 2, "range": 4}]})";
    ASSERT_TRUE(rig.load(sceneWith(
        box("lit", {-1.2f, 0, 4}, "red") + ", " + box("far", {1.2f, 0, 12}, "red") + ", " + lamp,
        R"("clearFlags": "color", "clearColor": [0, 0, 1])", dark)));
    rig.frame();
    rig.readScreen();
    Camera& cam = cameraOf(rig);
    EXPECT_GT(rig.atWorld(cam, {-1.2f, 0, 3.5f}).x, 0.5f);
    EXPECT_LT(rig.atWorld(cam, {1.2f, 0, 11.5f}).x, 0.02f);  // out of the lamp's range
    // Switched off, it lights nothing.
    rig.engine->scene().findById("lamp")->setActive(false);
    rig.frame();
    rig.readScreen();
    EXPECT_LT(rig.atWorld(cam, {-1.2f, 0, 3.5f}).x, 0.02f);
}

// Lamps in one place, switched on one by one: each adds its share, up to the four an object
// takes.
TEST(Renderer, EachOfUpToFourLampsAddsItsLight) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    const std::string dark = R"({"render": {"ambient": [0, 0, 0], "moonColor": [0, 0, 0],
        "fogStart": 100, "fogEnd": 200}})";
    std::string objects = box("lit", {-1.2f, 0, 4}, "red");
    for (int i = 0; i < 5; ++i)
        objects += R"(, {"id": "lamp)" + std::to_string(i) +
                   R"(", "active": false, "position": [-1.2, 0, 2], "components": [
            {"type": "Light", "kind": "point", "color": [1, 1, 1], "intensity": 0.5, "range": 4}]})";
    ASSERT_TRUE(
        rig.load(sceneWith(objects, R"("clearFlags": "color", "clearColor": [0, 0, 1])", dark)));
    // 1.5 m from a lamp of range 4 straight in front: 0.5 * (1 - 1.5 / 4)^2 each.
    const float share = 0.5f * 0.625f * 0.625f;
    for (int on = 1; on <= 5; ++on) {
        rig.engine->scene().findById("lamp" + std::to_string(on - 1))->setActive(true);
        rig.frame();
        rig.readScreen();
        EXPECT_NEAR(rig.atWorld(cameraOf(rig), {-1.2f, 0, 3.5f}).x, share * std::min(on, 4), 0.02f)
            << on << " lamps on";
    }
}

TEST(Renderer, ObjectsOfOneMaterialWithFewAndManyLampsEachGetAllOfTheirs) {
    // Two boxes of one mesh and material, out of each other's lamps' reach (range 2): one lamp
    // before the nearer (drawn first), three before the farther. Each lamp adds
    // 4 * (1 - 1.5 / 2)^2 = 0.25.
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    const std::string dark = R"({"render": {"ambient": [0, 0, 0], "moonColor": [0, 0, 0],
        "fogStart": 100, "fogEnd": 200}})";
    std::string objects =
        box("few", {1.5f, 0, 4}, "red") + ", " + box("many", {-1.5f, 0, 4.5f}, "red");
    for (int i = 0; i < 4; ++i)
        objects += R"(, {"id": "lamp)" + std::to_string(i) + R"(", "position": [)" +
                   (i == 0 ? "1.5, 0, 2" : "-1.5, 0, 2.5") + R"(], "components": [
            {"type": "Light", "kind": "point", "color": [1, 1, 1], "intensity": 4, "range": 2}]})";
    ASSERT_TRUE(
        rig.load(sceneWith(objects, R"("clearFlags": "color", "clearColor": [0, 0, 1])", dark)));
    rig.frame();
    rig.readScreen();
    EXPECT_NEAR(rig.atWorld(cameraOf(rig), {1.5f, 0, 3.5f}).x, 0.25f, 0.02f);
    EXPECT_NEAR(rig.atWorld(cameraOf(rig), {-1.5f, 0, 4}).x, 0.75f, 0.02f);
}

TEST(Renderer, AMaterialColourChangeShowsOnEveryObjectSharingIt) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    ASSERT_TRUE(
        rig.load(sceneWith(box("l", {-1.2f, 0, 5}, "red") + ", " + box("r", {1.2f, 0, 5}, "red"))));
    auto* left = rig.engine->scene().findById("l")->getComponent<MeshRenderer>();
    auto* right = rig.engine->scene().findById("r")->getComponent<MeshRenderer>();
    ASSERT_EQ(left->material, right->material);
    left->material->setColor({0, 1, 0, 1});
    rig.frame();
    rig.readScreen();
    Camera& cam = cameraOf(rig);
    EXPECT_TRUE(near(rig.atWorld(cam, {-1.2f, 0, 4.5f}), {0, 1, 0, 1}));
    EXPECT_TRUE(near(rig.atWorld(cam, {1.2f, 0, 4.5f}), {0, 1, 0, 1}));
    // An animated colour belongs to its renderer alone.
    right->setAnimatedColor({1, 1, 0, 1});
    rig.frame();
    rig.readScreen();
    EXPECT_TRUE(near(rig.atWorld(cam, {-1.2f, 0, 4.5f}), {0, 1, 0, 1}));
    EXPECT_TRUE(near(rig.atWorld(cam, {1.2f, 0, 4.5f}), {1, 1, 0, 1}));
}

// Where two surfaces lie at one depth the one drawn last shows. Which one that is must not
// hang on where the materials land in memory: each load of a scene makes its materials
// afresh, and the allocator hands the freed ones back in another order.
TEST(Renderer, SurfacesAtOneDepthShowTheSameMaterialOnEveryLoad) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    rig.dir.write("materials/green.json", R"({"kind": "unlit", "color": [0, 1, 0]})");
    const std::string twins =
        sceneWith(box("w", {0, 0, 4}, "white") + ", " + box("g", {0, 0, 4}, "green"));
    std::vector<vec4> shown;
    for (int load = 0; load < 4; ++load) {
        ASSERT_TRUE(rig.load(twins));
        rig.frame();
        rig.readScreen();
        shown.push_back(rig.atWorld(cameraOf(rig), {0, 0, 3.5f}));
        EXPECT_TRUE(near(shown.back(), {1, 1, 1, 1}) || near(shown.back(), {0, 1, 0, 1}));
        EXPECT_EQ(shown.back(), shown.front()) << "load " << load;
    }
}

// A scene draws the surface that covers another first by naming its material first (the
// menu's clearing before its ground), so that the covered pixels fail the depth test before
// they are shaded. Surfaces at one depth show which material was drawn last.
TEST(Renderer, MaterialsOfOneShaderDrawInTheOrderTheSceneFirstNamesThem) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    rig.dir.write("materials/red.json", R"({"kind": "unlit", "color": [1, 0, 0]})");
    rig.dir.write("materials/green.json", R"({"kind": "unlit", "color": [0, 1, 0]})");
    const struct { const char *first, *second; } cases[] = {{"red", "green"}, {"green", "red"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(rig.load(
            sceneWith(box("a", {0, 0, 4}, c.first) + ", " + box("b", {0, 0, 4}, c.second))));
        rig.frame();
        rig.readScreen();
        const vec4 last = std::string(c.second) == "red" ? vec4(1, 0, 0, 1) : vec4(0, 1, 0, 1);
        EXPECT_TRUE(near(rig.atWorld(cameraOf(rig), {0, 0, 3.5f}), last)) << c.first;
    }
}

TEST(Renderer, TheMainTextureOffsetMovesTheTexture) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    // A 2 x 2 checker on the box's near face, black in the lower left quarter.
    ASSERT_TRUE(rig.load(sceneWith(box("b", {0, 0, 2.5f}, "checker", 2))));
    Material* m = rig.engine->scene().findById("b")->getComponent<MeshRenderer>()->material;
    Camera& cam = cameraOf(rig);
    const vec3 lowerLeft{-0.5f, -0.5f, 1.5f}, lowerRight{0.5f, -0.5f, 1.5f};
    rig.frame();
    rig.readScreen();
    EXPECT_TRUE(near(rig.atWorld(cam, lowerLeft), {0, 0, 0, 1}));
    EXPECT_TRUE(near(rig.atWorld(cam, lowerRight), {1, 1, 1, 1}));
    m->setTextureOffset("_MainTex", {0.5f, 0});
    EXPECT_EQ(m->mainTextureOffset(), vec2(0.5f, 0));
    rig.frame();
    rig.readScreen();
    EXPECT_TRUE(near(rig.atWorld(cam, lowerLeft), {1, 1, 1, 1}));
    EXPECT_TRUE(near(rig.atWorld(cam, lowerRight), {0, 0, 0, 1}));
    m->setTextureOffset("_BumpMap", {0.5f, 0.5f});  // no such slot: ignored
    EXPECT_EQ(m->mainTextureOffset(), vec2(0.5f, 0));
}

TEST(Renderer, FogDarkensTheDistance) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    const std::string fog = R"({"render": {"fogColor": [0, 0, 0], "fogStart": 2, "fogEnd": 60}})";
    ASSERT_TRUE(rig.load(
        sceneWith(box("near", {-1, 0, 5}, "white") + ", " + box("far", {10, 0, 50}, "white", 8),
                  R"("clearFlags": "skybox")", fog)));
    rig.frame();
    rig.readScreen();
    Camera& cam = cameraOf(rig);
    const vec4 nearPx = rig.atWorld(cam, {-1, 0, 4.5f}), farPx = rig.atWorld(cam, {10, 0, 46});
    EXPECT_GT(nearPx.x, 0.9f);
    EXPECT_LT(farPx.x, 0.4f);
    EXPECT_GT(farPx.x, 0.1f);
    // The sky is the fog colour.
    EXPECT_TRUE(near(rig.at(1, 46), {0, 0, 0, 1}));
}

// Under an opaque panel the cameras that draw to the screen are left out, except that each
// draws once, in its second frame alive, so that its shaders are ready when the panel goes.
TEST(Renderer, UnderAnOpaquePanelACameraDrawsOnlyInItsSecondFrame) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    ASSERT_TRUE(rig.load(sceneWith(
        box("b", {0, 0, 5}, "red") +
        R"(, {"id": "later", "active": false, "components": [{"type": "Camera", "depth": 1, "clearFlags": "depth"}]})")));
    bool covered = true;
    rig.engine->interfaceCoversScreen = [&] { return covered; };
    const auto camerasDrawn = [&] {
        rig.frame();
        return rig.rs->stats().cameras;
    };
    EXPECT_EQ(camerasDrawn(), 0);  // the first frame stays quick
    EXPECT_EQ(camerasDrawn(), 1);
    EXPECT_EQ(camerasDrawn(), 0);
    rig.engine->scene().findById("later")->setActive(true);
    EXPECT_EQ(camerasDrawn(), 0);
    EXPECT_EQ(camerasDrawn(), 1);
    EXPECT_EQ(camerasDrawn(), 0);
    covered = false;
    EXPECT_EQ(camerasDrawn(), 2);
}

// Renders its camera into a smaller picture (half the test screen unless told) and enlarges
// it to the screen texel for pixels, as a game's coarse-pixel camera does.
class ReducedPicture : public Component {
  public:
    explicit ReducedPicture(int w = 32, int h = 24) : picture(w, h) {}
    RenderTexture picture;
    void onPreRender(Camera& c) override { c.setTargetTexture(&picture); }
    void onPostRender(Camera& c) override { c.setTargetTexture(nullptr); }
    void onRenderImage(RenderTexture& src, RenderTexture* dst) override {
        src.setFilterMode(FilterMode::Point);
        Graphics::blit(src, dst);
    }
};

// A camera that draws straight to the screen and clears it hides what the cameras before it
// drew there (a map over the player's view): those are left out, with their hooks.
TEST(Renderer, ACameraClearingTheScreenLeavesOutTheScreenCamerasBeforeIt) {
    struct Case {
        const char* name;
        const char* below;  // the first camera's fields
        const char* top;    // the second camera's clear
        bool topHasHooks;   // the second camera draws through a half-size picture
        int drawn;
        vec4 centre;
    };
    const Case cases[] = {
        {"a clear of colour covers",
         "",
         R"("color", "clearColor": [0, 1, 0])",
         false,
         1,
         {0, 1, 0, 1}},
        {"the night sky covers", "", R"("skybox")", false, 1, {0, 0, 0, 1}},  // the fog colour
        {"a clear of depth does not", "", R"("depth")", false, 2, {1, 0, 0, 1}},
        {"nor a camera whose hooks may send it elsewhere",
         "",
         R"("color", "clearColor": [0, 1, 0])",
         true,
         2,
         {0, 1, 0, 1}},
        {"a camera with its own target still draws",
         R"(, "targetTexture": [16, 16])",
         R"("color", "clearColor": [0, 1, 0])",
         false,
         2,
         {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderRig rig(true);
        NW_REQUIRE_WINDOW(rig);
        ASSERT_TRUE(rig.load(
            sceneWith(box("b", {0, 0, 4}, "red") +
                          R"(, {"id": "top", "components": [{"type": "Camera", )"
                          R"("depth": 1, "farClip": 1, "clearFlags": )" +
                          c.top + "}]}",
                      std::string(R"("clearFlags": "color", "clearColor": [0, 0, 1])") + c.below)));
        if (c.topHasHooks) rig.engine->scene().findById("top")->addComponent<ReducedPicture>();
        for (int f = 0; f < 3; ++f) rig.frame();  // past the second frame, in which each draws
        EXPECT_EQ(rig.rs->stats().cameras, c.drawn);
        rig.readScreen();
        EXPECT_TRUE(near(rig.at(32, 24), c.centre)) << rig.at(32, 24).x << " " << rig.at(32, 24).y;
    }
}

TEST(Renderer, WhatTheFogHidesIsLeftOutOnlyWhereTheSkyIsTheFogColour) {
    // Fully fogged from 20 m: one box wholly beyond, one reaching back across the end.
    const std::string fog = R"({"render": {"fogColor": [0, 0, 0], "fogStart": 2, "fogEnd": 20}})";
    const std::string boxes =
        box("beyond", {0, 0, 30}, "white") + ", " + box("across", {3, 0, 20.3f}, "white");
    struct Case {
        const char* camera;
        int culled;
    };
    const Case cases[] = {
        {R"("clearFlags": "skybox")", 1},
        {R"("clearFlags": "color", "clearColor": [0, 0, 0])", 1},
        // Against another colour the fogged box shows as a dark shape; through no fog, white.
        {R"("clearFlags": "color", "clearColor": [0, 0, 1])", 0},
        {R"("clearFlags": "skybox", "fog": false)", 0},
    };
    for (const Case& c : cases) {
        RenderRig rig(true);
        NW_REQUIRE_WINDOW(rig);
        ASSERT_TRUE(rig.load(sceneWith(boxes, c.camera, fog)));
        rig.frame();
        EXPECT_EQ(rig.rs->stats().culled, c.culled) << c.camera;
        EXPECT_EQ(rig.rs->stats().drawCalls, 1) << c.camera;
        EXPECT_EQ(rig.rs->stats().triangles, 12 * (2 - c.culled)) << c.camera;
        if (c.culled == 0) {
            rig.readScreen();
            const vec4 px = rig.atWorld(cameraOf(rig), {0, 0, 29.5f});
            EXPECT_TRUE(near(px, std::string(c.camera).find("false") != std::string::npos
                                     ? vec4(1, 1, 1, 1)
                                     : vec4(0, 0, 0, 1)))
                << c.camera;
        }
    }
}

TEST(Renderer, CamerasDrawInDepthOrderIntoTheirTargets) {
    struct Case {
        const char* name;
        float boxCameraDepth;
        const char* boxCameraTarget;  // extra fields of the second camera
        vec4 centre;                  // where the box is
        vec4 corner;
    };
    const Case cases[] = {
        {"the box camera draws last over a cleared screen", 1, "", {1, 0, 0, 1}, {0, 0, 1, 1}},
        {"the clearing camera draws last and hides the box", -1, "", {0, 0, 1, 1}, {0, 0, 1, 1}},
        {"a camera with its own target leaves the screen alone",
         1,
         R"(, "targetTexture": [16, 16])",
         {0, 0, 1, 1},
         {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderRig rig(true);
        NW_REQUIRE_WINDOW(rig);
        ASSERT_TRUE(
            rig.load(sceneWith(box("b", {0, 0, 4}, "red") + R"(, {"id": "cam2", "components": [
            {"type": "Camera", "clearFlags": "depth", "depth": )" +
                                   std::to_string(c.boxCameraDepth) + c.boxCameraTarget + "}]}",
                               R"("clearFlags": "color", "clearColor": [0, 0, 1], "farClip": 1)")));
        rig.frame();
        rig.readScreen();
        EXPECT_TRUE(near(rig.at(32, 24), c.centre));
        EXPECT_TRUE(near(rig.at(1, 1), c.corner));
    }
}

TEST(Renderer, TheScreenOverlayBlendsByItsMaterialAlpha) {
    struct Case {
        float alpha;
        float grey;
    };
    // Alpha below 0 is transparent, above 1 opaque.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{-1, 0}, Case{3, 1}, Case{1, 1}}) {
        RenderRig rig(true);
        NW_REQUIRE_WINDOW(rig);
        ASSERT_TRUE(rig.load(sceneWith(
            R"({"id": "glitch", "components": [{"type": "ScreenOverlay", "material": "asset:material/overlay"}]})",
            R"("clearFlags": "color", "clearColor": [0, 0, 0])")));
        auto* overlay = rig.engine->scene().findById("glitch")->getComponent<ScreenOverlay>();
        overlay->material->setColor({1, 1, 1, c.alpha});
        rig.frame();
        rig.readScreen();
        EXPECT_NEAR(rig.at(10, 10).x, c.grey, 0.02f) << "alpha " << c.alpha;
    }
}

TEST(Renderer, TheScreenOverlayCoversEveryCameraOnceWhateverSizeTheyDrawAt) {
    struct Case {
        const char* name;
        bool boxCameraLast;  // a second camera draws the red box over the half-size one
        vec4 centre, corner;
    };
    // Over black, white at alpha 0.5 makes grey 0.5; drawn twice it would be 0.75, and under
    // the box camera the box would show unveiled red.
    const Case cases[] = {
        {"one half-size camera", false, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
        {"a camera after it", true, {1, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderRig rig(true);
        NW_REQUIRE_WINDOW(rig);
        std::string objects =
            R"({"id": "glitch", "components": [{"type": "ScreenOverlay", "material": "asset:material/overlay"}]})";
        if (c.boxCameraLast)
            objects += ", " + box("b", {0, 0, 4}, "white") + R"(, {"id": "cam2", "components": [
                {"type": "Camera", "clearFlags": "depth", "depth": 1}]})";
        ASSERT_TRUE(rig.load(
            sceneWith(objects, R"("clearFlags": "color", "clearColor": [0, 0, 0], "farClip": 1)")));
        rig.engine->scene().findById("cam")->addComponent<ReducedPicture>();
        auto* overlay = rig.engine->scene().findById("glitch")->getComponent<ScreenOverlay>();
        overlay->material->setColor({1, 1, 1, 0.5f});
        if (c.boxCameraLast) {
            auto* boxRenderer = rig.engine->scene().findById("b")->getComponent<MeshRenderer>();
            boxRenderer->setAnimatedColor({1, 0, 0, 1});
        }
        rig.frame();
        rig.readScreen();
        EXPECT_TRUE(near(rig.at(32, 24), c.centre)) << rig.at(32, 24).x << " " << rig.at(32, 24).y;
        EXPECT_TRUE(near(rig.at(1, 1), c.corner)) << rig.at(1, 1).x;
    }
}

TEST(Renderer, AScreenshotIsAPngOfTheWindowTopSideUp) {
    RenderRig rig(true, 64, 48);
    NW_REQUIRE_WINDOW(rig);
    // Red box in the upper half of the view only.
    ASSERT_TRUE(rig.load(sceneWith(box("b", {0, 1.3f, 4}, "red", 1.4f))));
    const auto path = rig.dir.path / "shots" / "scene.png";
    rig.rs->requestScreenshot(path);
    rig.frame();
    ASSERT_TRUE(std::filesystem::exists(path));
    int w = 0, h = 0, n = 0;
    unsigned char* img = stbi_load(path.string().c_str(), &w, &h, &n, 3);
    ASSERT_TRUE(img) << "not a readable PNG";
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // PNG rows run top down: the box is near the first rows, the bottom rows are clear.
    const auto px = [&](int x, int y) { return img + (static_cast<std::size_t>(y) * w + x) * 3; };
    EXPECT_GT(px(32, 8)[0], 200);
    EXPECT_LT(px(32, 8)[2], 50);
    EXPECT_LT(px(32, 40)[0], 50);
    EXPECT_GT(px(32, 40)[2], 200);
    stbi_image_free(img);

    // Taken at once too; only once per request.
    std::filesystem::remove(path);
    rig.frame();
    EXPECT_FALSE(std::filesystem::exists(path));
    std::string err;
    EXPECT_TRUE(rig.rs->screenshotNow(path, err)) << err;
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(Renderer, WithoutAGlContextEverythingIsDataAndNothingIsDrawn) {
    RenderRig rig(false);
    ASSERT_EQ(glContextGeneration(), 0u);
    ASSERT_TRUE(rig.load(sceneWith(box("b", {0, 0, 4}, "red"))));
    auto* r = rig.engine->scene().findById("b")->getComponent<MeshRenderer>();
    r->material->setColor({0, 1, 0, 1});
    r->material->setTextureOffset("_MainTex", {0, 2});
    rig.rs->requestScreenshot(rig.dir.path / "never.png");
    for (int i = 0; i < 3; ++i) rig.frame();
    EXPECT_FALSE(rig.rs->graphicsReady());
    EXPECT_EQ(rig.rs->stats().drawCalls, 0);
    EXPECT_EQ(rig.rs->screenSize(), vec2(1920, 1080));
    std::string err;
    EXPECT_FALSE(rig.rs->screenshotNow(rig.dir.path / "never.png", err));
    EXPECT_FALSE(err.empty());
}

TEST(Renderer, DebugLinesShowOnlyWhileF3HasThemOn) {
    RenderRig rig(true);
    NW_REQUIRE_WINDOW(rig);
    ASSERT_TRUE(rig.load(sceneWith("", R"("clearFlags": "color", "clearColor": [0, 0, 0])")));
    const auto drawLine = [&] {
        rig.engine->input().beginFrame();
        rig.rs->addDebugLine({-5, 0, 5}, {5, 0, 5}, {0, 1, 0, 1});
        rig.frame();
        rig.readScreen();
        float best = 0;
        for (int y = 20; y < 28; ++y) best = std::max(best, rig.at(32, y).y);
        return best;
    };
    EXPECT_LT(drawLine(), 0.1f);
    rig.engine->input().keyEvent("f3", true);
    rig.frame();
    rig.engine->input().keyEvent("f3", false);
    EXPECT_TRUE(rig.rs->debugLinesShown());
    EXPECT_GT(drawLine(), 0.9f);
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// The interface's first rectangles blended into a reduced-size picture before it is enlarged:
// exactly the pixels the renderer says it took get them, each as the screen's blender would
// blend it over the picture, and a keep box is left alone; every other pixel is the picture's.
TEST(Renderer, TheInterfacesFirstRectanglesGoIntoTheReducedPictureWhereItSaysSo) {
    struct Case {
        const char* name;
        int w, h;  // the reduced picture
    };
    for (const Case& c : {Case{"half size", 32, 24}, Case{"a third, unevenly", 21, 17}}) {
        SCOPED_TRACE(c.name);
        RenderRig rig(true);
        NW_REQUIRE_WINDOW(rig);
        ASSERT_TRUE(rig.load(sceneWith(box("b", {0.5f, 0.1f, 2.6f}, "checker", 1.3f))));
        rig.engine->scene().findById("cam")->addComponent<ReducedPicture>(c.w, c.h);
        // Without a tint first: the plain enlargement.
        rig.frame();
        rig.readScreen();
        const std::vector<std::uint8_t> plain = rig.pixels;

        ScreenTint tint;
        tint.width = 64, tint.height = 48;
        tint.rects = 2;
        tint.rect[0] = {{0, 0, 64, 48}, {0, 0, 0, 140}};
        tint.rect[1] = {{13, 9, 51, 40}, {30, 3, 5, 226}};
        tint.keeps = 1;
        tint.keep[0] = {3, 5, 10, 20};
        rig.engine->interfaceTint = [&] { return &tint; };
        rig.frame();
        ASSERT_TRUE(tint.applied);
        rig.readScreen();
        EXPECT_TRUE(tint.wideKeep[0].x0 <= 3 && tint.wideKeep[0].x1 >= 10 &&
                    tint.wideKeep[0].y0 <= 5 && tint.wideKeep[0].y1 >= 20);
        // Most of each rectangle went in, and nothing outside it.
        for (int r = 0; r < 2; ++r) {
            const auto& f = tint.folded[r];
            const auto& b = tint.rect[r].box;
            EXPECT_GE((f.x1 - f.x0) * (f.y1 - f.y0) * 2, (b.x1 - b.x0) * (b.y1 - b.y0)) << r;
            EXPECT_TRUE(f.x0 >= b.x0 && f.x1 <= b.x1 && f.y0 >= b.y0 && f.y1 <= b.y1) << r;
        }
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * 64 + x) * 4;
                std::uint8_t want[4] = {plain[i], plain[i + 1], plain[i + 2], plain[i + 3]};
                for (int r = 0; r < 2; ++r) {
                    if (!tint.folded[r].holds(x, y) || tint.wideKeep[0].holds(x, y)) continue;
                    const std::uint8_t* s = tint.rect[r].rgba;
                    for (int k = 0; k < 4; ++k) {
                        const int t = want[k] * (255 - s[3]);
                        want[k] = static_cast<std::uint8_t>(
                            std::min(255, s[k] + ((t + (t >> 8) + 128) >> 8)));
                    }
                }
                wrong += !std::equal(want, want + 4, &rig.pixels[i]);
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace nw
