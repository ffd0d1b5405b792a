// The clown stalker (ai_clown) and the safe zones (savezone) that hold it off.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "game/threats/ai_clown.h"
#include "game/threats/savezone.h"
#include "tests/game/chapter2/chapter2_fixture.h"

namespace nw::test {
namespace {

// A floor, the player's body (a character controller tagged "Player") with its camera
// collider, the clown facing +Z at the origin, two overlapping safe zones around (0, 1, 20)
// and a third at (-20, 1, 0). `wall` puts a wall between the clown and (0, y, 10).
std::string clownLevel(vec3 player, const std::string& clownFields, bool wall = false) {
    return R"({"settings": {"navigation": {"cellSize": 0.3}}, "objects": [
  {"id": "floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [80, 1, 80]}]},
  {"id": "player", "tag": "Player", "position": )" +
           vecText(player) + R"(,
   "components": [{"type": "CharacterController", "height": 2, "radius": 0.4}]},
  {"id": "cam", "tag": "MainCamera", "position": [30, 1.5, 30],
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]},
  {"id": "clown", "position": [0, 1.05, 0],
   "components": [{"type": "NavMeshAgent", "speed": 3, "baseOffset": 1},
                  {"type": "ai_clown", "player": "#player")" +
           clownFields + R"(}]},
  {"id": "zoneA", "position": [0, 1, 20],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 3, 6]},
                  {"type": "savezone", "Salli": "#clown"}]},
  {"id": "zoneB", "position": [0, 1, 23],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 3, 6]},
                  {"type": "savezone", "Salli": "#clown"}]},
  {"id": "zoneC", "position": [-20, 1, 0],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 3, 6]},
                  {"type": "savezone", "Salli": "#clown"}]})" +
           (wall ? R"(,
  {"id": "wall", "position": [0, 1.5, 5],
   "components": [{"type": "BoxCollider", "size": [6, 3, 0.4]}]})"
                 : "") +
           "]}";
}

// Degrees from `want` to `yaw`, in -180..180.
float yawOff(float yaw, float want) {
    return std::remainder(yaw - want, 360.0f);
}

struct ClownLevel : Level {
    ClownLevel(vec3 player, const std::string& fields = R"(, "radius": 30)", bool wall = false,
               bool peaceful = false)
        : Level(clownLevel(player, fields, wall), peaceful) {
        if (loaded) clown = obj("clown").getComponent<ai_clown>();
    }
    vec3 clownAt() { return obj("clown").transform().position(); }
    NavMeshAgent& agent() { return get<NavMeshAgent>("clown"); }
    // The player stands still where the test puts them.
    void putPlayer(vec3 p) { obj("player").transform().setPosition(p); }

    ai_clown* clown = nullptr;
};

TEST(ai_clown, TheViewTestNeedsRadiusAngleAndAClearLine) {
    struct Case {
        const char* what;
        vec3 player;
        std::string fields;
        bool wall;
        bool sees;
    };
    const Case cases[] = {
        {"in front", {0, 1.05f, 10}, R"(, "radius": 30)", false, true},
        {"to the side", {10, 1.05f, 0}, R"(, "radius": 30)", false, true},
        {"slightly behind", {1, 1.05f, -10}, R"(, "radius": 30)", false, true},
        // Exactly behind is 180 degrees, which is not less than the default angleV.
        {"exactly behind", {0, 1.05f, -10}, R"(, "radius": 30)", false, false},
        {"to the side, narrow view",
         {10, 1.05f, 0},
         R"(, "radius": 30, "angleV": 60)",
         false,
         false},
        {"in front, narrow view", {2, 1.05f, 10}, R"(, "radius": 30, "angleV": 60)", false, true},
        {"behind a wall", {0, 1.05f, 10}, R"(, "radius": 30)", true, false},
        {"outside the radius", {0, 1.05f, 10}, R"(, "radius": 9.5)", false, false},
        {"radius left at 0", {0, 1.05f, 1.5f}, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClownLevel lv(c.player, c.fields, c.wall);
        ASSERT_TRUE(lv.loaded);
        lv.seconds(0.2f);
        EXPECT_EQ(lv.clown->startRun, c.sees);
        EXPECT_EQ(lv.clown->povorot, c.sees);
        EXPECT_EQ(lv.agent().enabled(), c.sees);
    }
}

TEST(ai_clown, OnceItSeesThePlayerItChasesForGoodAndTurnsInTheGroundPlane) {
    ClownLevel lv({8, 3, 8});  // above the clown: the turn stays level
    lv.seconds(0.1f);
    ASSERT_TRUE(lv.clown->startRun);
    const float start = glm::distance(lv.clownAt(), vec3(8, 1.05f, 8));
    lv.seconds(2);
    EXPECT_LT(glm::distance(lv.clownAt(), vec3(8, 1.05f, 8)), start - 3);
    const vec3 e = lv.obj("clown").transform().eulerAngles();
    EXPECT_NEAR(yawOff(e.y, 45), 0, 5);
    EXPECT_TRUE(std::abs(e.x) < 0.5f || std::abs(e.x - 360) < 0.5f);

    // Far beyond the radius: still chasing, toward where the player is now.
    lv.putPlayer({-35, 1.05f, -35});
    lv.seconds(0.5f);
    EXPECT_TRUE(lv.clown->startRun);
    EXPECT_TRUE(lv.agent().enabled());
    EXPECT_NEAR(glm::distance(lv.agent().destination(), vec3(-35, 1.05f, -35)), 0, 0.5f);
}

TEST(ai_clown, TheSafeStopCountsExactlyThreeUnitsAsClose) {
    struct Case {
        float distance;
        bool save;
        bool runs;
    };
    const Case cases[] = {
        {3.0f, true, false}, {2.0f, true, false}, {3.01f, true, true},
        {10.0f, true, true},  // a safe zone far from the clown does not stop it
        {2.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.save ? " in a zone" : " outside"));
        ClownLevel lv({30, 1.05f, 30});
        ASSERT_TRUE(lv.loaded);
        lv.frame();
        lv.putPlayer(lv.clownAt() + vec3(c.distance, 0, 0));
        lv.clown->save = c.save;
        lv.frame();  // the clown stood still until now: the distance is exact
        EXPECT_FLOAT_EQ(lv.clown->dist, c.distance);
        EXPECT_EQ(lv.clown->startRun, c.runs);
        if (!c.runs) {
            EXPECT_FALSE(lv.agent().enabled());
        }
    }
}

TEST(savezone, OnlyThePlayersBodySetsAndClearsTheFlag) {
    ClownLevel lv({30, 1.05f, 30});
    ASSERT_TRUE(lv.loaded);
    lv.moveTo("cam", {-20, 1, 0});  // the camera collider does not count
    EXPECT_FALSE(lv.clown->save);
    lv.moveTo("clown", {-20, 1.05f, 0});  // nor does the clown
    EXPECT_FALSE(lv.clown->save);
    lv.moveTo("player", {-20, 1.05f, 0});
    EXPECT_TRUE(lv.clown->save);
    lv.moveTo("cam", {30, 1.5, 30});
    EXPECT_TRUE(lv.clown->save);
    lv.moveTo("player", {30, 1.05f, 30});
    EXPECT_FALSE(lv.clown->save);
}

TEST(savezone, OverlappingZonesShareOneFlag) {
    ClownLevel lv({30, 1.05f, 30});
    ASSERT_TRUE(lv.loaded);
    lv.moveTo("player", {0, 1.05f, 19});  // in A only
    EXPECT_TRUE(lv.clown->save);
    lv.moveTo("player", {0, 1.05f, 21.5f});  // in A and B
    EXPECT_TRUE(lv.clown->save);
    lv.moveTo("player", {0, 1.05f, 24});  // left A, still in B: cleared (intended)
    EXPECT_FALSE(lv.clown->save);
}

TEST(ai_clown, HeldInASafeZoneThenChasesAgainOnTheNextSight) {
    ClownLevel lv({-20, 1.05f, 0}, R"(, "radius": 40, "speed": 6)");
    ASSERT_TRUE(lv.loaded);
    lv.seconds(0.3f);
    ASSERT_TRUE(lv.clown->save);
    ASSERT_TRUE(lv.clown->startRun);
    // It walks up to the player in the zone and stops within 3 units.
    for (int i = 0; i < 60 * 15 && lv.clown->startRun; ++i) lv.frame();
    EXPECT_FALSE(lv.clown->startRun);
    EXPECT_LE(lv.clown->dist, 3);
    EXPECT_FALSE(lv.agent().enabled());
    const vec3 held = lv.clownAt();
    lv.seconds(1);
    EXPECT_NEAR(glm::distance(lv.clownAt(), held), 0, 0.05f);

    // Still turning toward the player while held.
    lv.putPlayer(held + vec3(0, 0, 2.5f));
    lv.seconds(1);
    EXPECT_NEAR(yawOff(lv.obj("clown").transform().eulerAngles().y, 0), 0, 3);
    EXPECT_FALSE(lv.clown->startRun);

    // Out of the zone: the next frame's sight sets it off again.
    lv.moveTo("player", held + vec3(0, 0, 8));
    EXPECT_FALSE(lv.clown->save);
    EXPECT_TRUE(lv.clown->startRun);
    EXPECT_TRUE(lv.agent().enabled());
}

TEST(ai_clown, APeacefulRunLeavesTheClownOut) {
    ClownLevel lv({0, 1.05f, 5}, R"(, "radius": 30)", false, true);
    ASSERT_TRUE(lv.loaded);
    lv.seconds(0.5f);
    EXPECT_FALSE(lv.obj("clown").activeSelf());
    EXPECT_FALSE(lv.clown->startRun);
}

}  // namespace
}  // namespace nw::test
