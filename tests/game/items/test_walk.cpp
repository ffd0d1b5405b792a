// A scripted walk through the development level: keys, joystick, crouching under the
// bunker, running, taking and throwing both items. The same script drives the app's
// headless run (--input tests/game/items/walk.txt).
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/input_script.h"
#include "engine/render/render.h"
#include "game/flow/register.h"
#include "game/presentation/register.h"
#include "tests/game/items/items_fixture.h"

namespace nw::test {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Distance along the starting view (yaw 131) and across it.
vec2 alongPath(vec3 p) {
    const float yaw = 131.0f * kDeg2Rad;
    const vec2 f(std::sin(yaw), std::cos(yaw)), r(std::cos(yaw), -std::sin(yaw));
    return {p.x * f.x + p.z * f.y, p.x * r.x + p.z * r.y};
}

TEST(Walk, ThroughTheDevelopmentLevel) {
    Engine e(testConfig());
    e.log().quiet = true;
    e.renderEnabled = false;
    installPhysics(e);
    installRender(e);
    installUi(e);
    installAudio(e, true);
    installAnimation(e);
    registerPlayerComponents(e.registry());
    registerItemComponents(e.registry());
    registerWorldComponents(e.registry());
    registerPresentationComponents(e.registry());  // the player's camera scales its picture
    registerFlowComponents(e.registry());          // the player's canvas names its layer
    std::string err;
    const std::string scene = NW_SOURCE_DIR "/content/scenes/dev/player_test.json";
    ASSERT_TRUE(e.loadSceneFromJson("player_test", readFile(scene), scene, err)) << err;
    std::vector<ScriptEvent> events;
    const std::string script = NW_SOURCE_DIR "/tests/game/items/walk.txt";
    ASSERT_TRUE(parseInputScript(readFile(script), script, events, err)) << err;
    ScriptPlayer player(std::move(events));

    GameObject& body = *e.scene().findById("player");
    auto& fp = *body.getComponent<FPScontroller>();
    auto& sit = *body.getComponent<SitScript>();
    auto& key = *e.scene().findById("key")->getComponent<podborKey>();
    auto& bolt = *e.scene().findById("bolt")->getComponent<podborBolt>();
    const float dt = 1.0f / 60.0f;
    bool tookKey = false, ranOverStep = false, crouchedInBunker = false, heldInBunker = false;
    float throwFrom = 0;
    while (e.time().unscaledTime < 18.0) {
        e.input().beginFrame();
        player.apply(e, e.time().unscaledTime + dt);
        e.frame(dt);
        const vec3 p = body.transform().position();
        tookKey = tookKey || key.takeDrop;
        if (key.takeDrop) throwFrom = alongPath(p).x;
        if (sit.bunker && sit.sitdown && sit.sit->height < 1.2f) crouchedInBunker = true;
        if (sit.bunker && !sit.sitdown && !sit.sitbool && !sit.sitPC) heldInBunker = true;
        if (fp.startRun && p.y > 0.3f) ranOverStep = true;
    }
    const vec2 end = alongPath(body.transform().position());
    EXPECT_TRUE(tookKey);
    EXPECT_TRUE(crouchedInBunker);
    EXPECT_TRUE(heldInBunker);
    EXPECT_TRUE(ranOverStep);
    EXPECT_FALSE(sit.bunker);
    EXPECT_NEAR(sit.sit->height, 3.0f, 0.05f);  // stood up again after the bunker
    EXPECT_NEAR(end.x, 30.0f, 1.0f);
    EXPECT_NEAR(end.y, 0.0f, 0.3f);
    EXPECT_LT(fp.speed->fillAmount(), 1.0f);  // the run drained the bar

    // Both items were thrown ahead along the path and lie on the floor.
    const vec2 k = alongPath(key.transform().position());
    const vec2 b = alongPath(bolt.transform().position());
    EXPECT_FALSE(key.takeDrop);
    EXPECT_FALSE(bolt.takeDrop);
    EXPECT_GT(k.x, throwFrom + 2.0f) << k.x;
    EXPECT_GT(b.x, end.x + 2.0f) << b.x;
    EXPECT_LT(key.transform().position().y, 0.5f);
    EXPECT_LT(bolt.transform().position().y, 0.5f);
    EXPECT_GT(key.transform().position().y, -0.5f);
    EXPECT_EQ(bolt.sound, 1);
}

}  // namespace
}  // namespace nw::test
