/*
 * Runs navigation inside a real engine: box colliders are placed, a mesh is built from them, and
 * agents or path queries are then tried on it. In the tests that build by hand the order is
 * geometry, rebuild, scene begin, destination, frames; the scene-file test gets its mesh from the
 * load alone. Agents are judged by where they stand after simulated seconds, so the bounds carry
 * small tolerances. The cache test does not use the fixture: it starts a new engine for each load,
 * and the engines share just a data folder.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"

namespace nw {
namespace {

// A 20 x 20 m floor with a wall across the middle (x from -5 to 5 at z = 0).
struct Level : ::testing::Test {
    Engine e{EngineConfig{}};
    NavigationSystem* nav = nullptr;

    Level() {
        e.log().quiet = true;
        installPhysics(e);
        installNavigation(e);
        nav = navigationOf(e);
    }
    GameObject& box(const std::string& name, vec3 pos, vec3 size) {
        GameObject& o = e.scene().createObject(name);
        o.transform().setPosition(pos);
        e.registry().create<BoxCollider>(o, "BoxCollider").size = size;
        return o;
    }
    // The floor's top lies at -0.5 + 0.5 = 0, so walkable height is y = 0. The floor reaches 10 m
    // each way and the wall ends at x = 5, which leaves a 5 m passage at either end.
    void buildLevel() {
        box("floor", {0, -0.5f, 0}, {20, 1, 20});
        box("wall", {0, 1, 0}, {10, 2, 1});
    }
    NavMeshAgent& agent(vec3 pos) {
        GameObject& o = e.scene().createObject("monster");
        o.transform().setPosition(pos);
        return e.registry().create<NavMeshAgent>(o, "NavMeshAgent");
    }
    // Part frames are cut off: 0.5 s gives 30 frames of 1/60 s.
    void seconds(float s) {
        for (int i = 0; i < int(s * 60); ++i) e.frame(1 / 60.f);
    }
};

TEST_F(Level, AnAgentWalksAroundAnObstacleAndStopsWithinItsStoppingDistance) {
    buildLevel();
    NavMeshAgent& a = agent({0, 0, -5});
    a.stoppingDistance = 0.5f;
    ASSERT_TRUE(nav->rebuild(e.scene()));
    e.scene().begin();
    a.setDestination({0, 0, 5});
    // The straight line from start to goal stays at x = 0 and runs through the wall. The wall ends
    // at 5 m on both sides, so a value over 5 can only come from a detour, and abs accepts either
    // end.
    float widest = 0;
    for (int i = 0; i < 20 * 60; ++i) {
        e.frame(1 / 60.f);
        widest = std::max(widest, std::abs(a.transform().position().x));
    }
    const vec3 p = a.transform().position();
    EXPECT_GT(widest, 5) << "it went around the wall";
    // Height is left out here and checked on its own below, so a small offset above the floor does
    // not eat into the 0.1 m of slack.
    EXPECT_LE(glm::length(vec3(p.x, 0, p.z - 5)), 0.5f + 0.1f);
    EXPECT_NEAR(p.y, 0, 0.2f);
    EXPECT_LT(glm::length(a.velocity()), 0.05f);
    EXPECT_LE(a.remainingDistance(), 0.6f);
    // Arriving does not drop the path; switching the agent off does, as ADisabledAgentStaysPut
    // checks.
    EXPECT_TRUE(a.hasPath());
}

// A chase: the destination moves a little every frame, around the end of the wall to its
// far side, and stops there. The agent keeps to the moving goal and ends beside it.
TEST_F(Level, AnAgentChasingAGoalThatMovesEveryFrameEndsBesideIt) {
    buildLevel();
    NavMeshAgent& a = agent({-8, 0, -8});
    a.stoppingDistance = 0.5f;
    ASSERT_TRUE(nav->rebuild(e.scene()));
    e.scene().begin();
    // Passes the wall's end, at x = 5, with 2.5 m to spare. The 25 m of route take the goal 12.5
    // s, so the destination is replaced some 750 times on the way.
    const vec3 route[] = {{0, 0, -5}, {7.5f, 0, -5}, {7.5f, 0, 5}, {0, 0, 5}};
    vec3 goal = route[0];
    for (std::size_t leg = 1; leg < std::size(route); ++leg)
        while (glm::length(route[leg] - goal) > 1e-3f) {
            const vec3 way = route[leg] - goal;
            // The factor is capped at 1 so that the last step lands on the corner. With 0.01 m
            // left, 0.033 / 0.01 = 3.3 would overshoot and the loop would swing about the corner
            // without ending. The loop condition keeps the divisor above 1e-3.
            goal += way * std::min(1.0f, (2.0f / 60) / glm::length(way));  // 2 m/s
            a.setDestination(goal);
            e.frame(1 / 60.f);
        }
    // The goal now stands still; this is the time the agent has to close up on it.
    seconds(4);
    const vec3 p = a.transform().position();
    EXPECT_LE(glm::length(vec3(p.x, 0, p.z) - route[3]), 0.5f + 0.1f);
    EXPECT_LE(a.remainingDistance(), 0.6f);
}

TEST_F(Level, AnAgentTurnsTowardItsMotionAboutTheVerticalOnly) {
    buildLevel();
    NavMeshAgent& a = agent({-8, 0, -5});
    ASSERT_TRUE(nav->rebuild(e.scene()));
    e.scene().begin();
    a.setDestination({8, 0, -5});  // straight along +x: yaw 90
    seconds(3);
    const vec3 euler = a.transform().eulerAngles();
    // Yaw may still be settling and gets 2 degrees. Pitch and roll get almost nothing, because
    // turning must not tilt the agent at all.
    EXPECT_NEAR(euler.y, 90, 2);
    EXPECT_NEAR(euler.x, 0, 1e-3f);
    EXPECT_NEAR(euler.z, 0, 1e-3f);
}

TEST_F(Level, ADisabledAgentStaysPut) {
    buildLevel();
    NavMeshAgent& a = agent({-8, 0, -5});
    ASSERT_TRUE(nav->rebuild(e.scene()));
    e.scene().begin();
    a.setDestination({8, 0, -5});
    // Long enough to be under way, so that the switch-off interrupts a walk.
    seconds(0.5f);
    a.setEnabled(false);
    const vec3 there = a.transform().position();
    seconds(2);
    // Compared exactly: the agent may not even coast to a stop.
    EXPECT_EQ(a.transform().position(), there);
    EXPECT_FALSE(a.hasPath());
}

TEST_F(Level, DestinationsOffTheMeshGoToTheNearestPointAndNonFiniteOnesAreRefused) {
    buildLevel();
    NavMeshAgent& a = agent({-8, 0, -5});
    ASSERT_TRUE(nav->rebuild(e.scene()));
    e.scene().begin();
    vec3 snapped;
    // The query point hangs 30 m above the floor, and the answer still has to lie on the floor.
    ASSERT_TRUE(nav->nearestPoint({-8, 30, -5}, snapped));
    EXPECT_NEAR(snapped.y, 0, 0.2f);
    EXPECT_FALSE(a.setDestination({NAN, 0, 0}));
    EXPECT_FALSE(a.hasPath());
    a.setDestination({-8, 0, -40});  // past the floor's edge
    seconds(6);
    // The floor ends at z = -10. The agent must leave its start at -5 for the rim and stay on it,
    // though the destination lies 30 m further out.
    EXPECT_LT(a.transform().position().z, -9);
    EXPECT_GT(a.transform().position().z, -10.1f);
}

TEST_F(Level, FindPathGoesAroundTheWall) {
    buildLevel();
    ASSERT_TRUE(nav->rebuild(e.scene()));
    std::vector<vec3> corners;
    ASSERT_TRUE(nav->findPath({0, 0, -5}, {0, 0, 5}, corners));
    // Start, end and at least one bend between them. The first bend, corners[1], has to lie beyond
    // the wall's end at 5 m.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_GT(std::abs(corners[1].x), 5);
    EXPECT_NEAR(corners.back().z, 5, 0.1f);
    std::vector<DebugLine> lines;
    nav->debugLines(lines);
    // A polygon has at least three edges, which gives the lower bound.
    EXPECT_GE(lines.size(), nav->polygonCount() * 3);
}

TEST_F(Level, SceneLoadBuildsFromStaticCollidersOnly) {
    // The crate has a body: it is no obstacle, so the path runs straight through it.
    const std::string scene = R"({
      "settings": {"navigation": {"agentRadius": 0.4, "cellSize": 0.25}},
      "objects": [
        {"id": "floor", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
        {"id": "crate", "position": [0, 1, 0], "components": [
          {"type": "Rigidbody", "isKinematic": true},
          {"type": "BoxCollider", "size": [10, 2, 1]}]},
        {"id": "zone", "position": [0, 1, 4], "components": [
          {"type": "BoxCollider", "size": [10, 2, 1], "isTrigger": true}]},
        {"id": "monster", "position": [0, 0, -5], "components": [
          {"type": "NavMeshAgent", "speed": 5, "stoppingDistance": 1}]}]})";
    std::string err;
    // No rebuild call follows: loading the scene has to build the mesh, with the settings from its
    // own JSON.
    ASSERT_TRUE(e.loadSceneFromJson("t", scene, "t.json", err)) << err;
    ASSERT_TRUE(nav->ready());
    EXPECT_FLOAT_EQ(nav->settings().agentRadius, 0.4f);
    std::vector<vec3> corners;
    ASSERT_TRUE(nav->findPath({0, 0, -5}, {0, 0, 5}, corners));
    // Two corners are just start and end, a straight line. The crate and the trigger zone both
    // stand across x = 0, so either one taken as an obstacle would add a bend.
    EXPECT_EQ(corners.size(), 2u);
    auto* a = e.scene().findById("monster")->getComponent<NavMeshAgent>();
    EXPECT_FLOAT_EQ(a->speed, 5);
}

TEST_F(Level, ASceneWithNothingWalkableSaysSoOnceAndAgentsStandStill) {
    NavMeshAgent& a = agent({0, 0, 0});
    EXPECT_FALSE(nav->rebuild(e.scene()));
    // The second failure must add no second warning, and neither may the frames and the path query
    // below.
    EXPECT_FALSE(nav->rebuild(e.scene()));
    e.scene().begin();
    a.setDestination({5, 0, 5});
    seconds(1);
    EXPECT_FALSE(nav->ready());
    EXPECT_EQ(a.transform().position(), vec3(0, 0, 0));
    std::vector<vec3> corners;
    EXPECT_FALSE(nav->findPath({0, 0, 0}, {1, 0, 1}, corners));
    ASSERT_EQ(e.log().warnings().size(), 1u);
    EXPECT_NE(e.log().warnings()[0].find("no walkable geometry"), std::string::npos);
}

// The mesh of a level is built once per content: the next load takes it from the data
// folder, and a damaged or outdated copy is built again, never used.
TEST(NavigationCache, ALevelIsBuiltOnceAndADamagedCopyIsRebuilt) {
    namespace fs = std::filesystem;
    const fs::path data =
        fs::temp_directory_path() / ("nw_nav_cache_" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would let the first load come from the
    // cache.
    fs::remove_all(data);
    // Copied out because the engine and its navigation system are gone when the lambda returns.
    struct Load {
        bool fromCache;
        std::size_t polygons;
        std::size_t warnings;
    };
    // One whole engine lifetime on the shared folder. The wall's x is the only difference between
    // calls, so equal arguments mean equal content.
    auto load = [&](float wallX) {
        EngineConfig cfg;
        cfg.dataDir = data;
        Engine e{cfg};
        e.log().quiet = true;
        installPhysics(e);
        installNavigation(e);
        for (auto [name, pos, size] : {std::tuple{"floor", vec3(0, -0.5f, 0), vec3(20, 1, 20)},
                                       std::tuple{"wall", vec3(wallX, 1, 0), vec3(10, 2, 1)}}) {
            GameObject& o = e.scene().createObject(name);
            o.transform().setPosition(pos);
            e.registry().create<BoxCollider>(o, "BoxCollider").size = size;
        }
        NavigationSystem& nav = *navigationOf(e);
        EXPECT_TRUE(nav.rebuild(e.scene()));
        vec3 p;
        // A mesh read from the cache must answer queries, not just report a polygon count.
        EXPECT_TRUE(nav.nearestPoint({0, 0, -5}, p));
        return Load{nav.fromCache(), nav.polygonCount(), e.log().warnings().size()};
    };
    const Load built = load(0);
    EXPECT_FALSE(built.fromCache);
    const Load again = load(0);
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.polygons, built.polygons);
    EXPECT_EQ(again.warnings, 0u);

    // The wall moved: other content, another mesh.
    const Load moved = load(3);
    EXPECT_FALSE(moved.fromCache);
    EXPECT_EQ(moved.warnings, 0u);

    // Damage the copy the moved level left.
    const fs::path file = data / "cache" / "navmesh-.bin";
    ASSERT_TRUE(fs::exists(file));
    {
        // Opening for both reading and writing keeps the contents, so the file holds its size and
        // just one byte in the middle is overwritten.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(fs::file_size(file) / 2));
        f.put('\x5a');
    }
    // Same wall position as the stored copy, so only the damage can force this rebuild. It warns
    // once, whereas the outdated copy above was replaced without a word.
    const Load damaged = load(3);
    EXPECT_FALSE(damaged.fromCache);
    EXPECT_EQ(damaged.polygons, moved.polygons);
    EXPECT_EQ(damaged.warnings, 1u);
    EXPECT_TRUE(load(3).fromCache) << "the rebuilt mesh was kept";
    fs::remove_all(data);
}

}  // namespace
}  // namespace nw
