// Chapter one ("test 2") as shipped: it loads clean, its items and monster are wired for a
// fair game, standing still in the monster's patrol ends in the death screen, and the
// walkthrough plays it from the menu to the chapter end.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include "tests/support/chapter_engine.h"
#include "tests/support/run_game.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/install.h"
#include "game/items/CarriedItem.h"
#include "game/threats/Ai_Sirenna.h"

namespace fs = std::filesystem;

namespace nw {
namespace {

constexpr float kDt = 0.02f;

std::unique_ptr<Engine> chapterOne(bool peaceful) {
    return testsupport::loadChapter("test 2", peaceful);
}

void run(Engine& e, float seconds) {
    testsupport::runFor(e, seconds, kDt);
}

using testsupport::joined;

TEST(Chapter1Scene, LoadsAndRunsWithoutWarnings) {
    auto e = chapterOne(false);
    run(*e, 5);
    EXPECT_TRUE(e->log().warnings().empty()) << joined(e->log().warnings());
    EXPECT_EQ(e->scene().name(), "test 2");
}

TEST(Chapter1Scene, ItemsHaveTheirSolidColliderFirstAndATriggerVolume) {
    auto e = chapterOne(true);
    const char* items[] = {"doorKey", "carKey", "bolt", "canister", "electro", "crowbar", "stone"};
    std::vector<vec3> where;
    for (const char* id : items) {
        SCOPED_TRACE(id);
        GameObject* o = e->scene().findById(id);
        ASSERT_NE(o, nullptr);
        auto* first = o->getComponent<Collider>();
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(first->isTrigger) << "the item's own collider is the first one";
        bool trigger = false;
        for (const auto& c : o->components())
            if (auto* col = dynamic_cast<Collider*>(c.get())) trigger = trigger || col->isTrigger;
        EXPECT_TRUE(trigger);
        EXPECT_NE(o->getComponent<Rigidbody>(), nullptr);
        EXPECT_NE(o->getComponent<CarriedItem>(), nullptr);
        where.push_back(o->transform().position());
    }
    // Far enough apart that no two take buttons show at once.
    for (std::size_t i = 0; i < where.size(); ++i)
        for (std::size_t j = i + 1; j < where.size(); ++j)
            EXPECT_GT(glm::distance(where[i], where[j]), 7.0f) << items[i] << " / " << items[j];
}

TEST(Chapter1Scene, MonsterIsFairAndPatrolsOnTheNavigationMesh) {
    auto e = chapterOne(false);
    GameObject* m = e->scene().findById("monster");
    ASSERT_NE(m, nullptr);
    auto* ai = m->getComponent<Ai_Sirenna>();
    auto* agent = m->getComponent<NavMeshAgent>();
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(agent, nullptr);
    EXPECT_GT(agent->speed, 3.7f) << "faster than the player's walk";
    EXPECT_LT(agent->speed, 7.0f) << "slower than the player's run";
    auto* nav = e->system<NavigationSystem>();
    ASSERT_NE(nav, nullptr);
    const vec3 start = e->scene().findById("player")->transform().position();
    for (GameObject* p :
         {ai->tree1, ai->tree2, ai->tree3, ai->tree4, ai->tree5, ai->tree6, ai->tree7}) {
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(p->id());
        std::vector<vec3> path;
        ASSERT_TRUE(nav->findPath(start, p->transform().position(), path));
        ASSERT_FALSE(path.empty());
        const vec3 end = path.back() - p->transform().position();
        EXPECT_LT(end.x * end.x + end.z * end.z, 1.0f) << "the patrol point lies on the mesh";
    }
}

TEST(Chapter1Scene, StandingStillInThePatrolEndsInTheDeathScreen) {
    auto e = chapterOne(false);
    // The player waits where the monster's first walk ends.
    GameObject* player = e->scene().findById("player");
    GameObject* firstStop = e->scene().findById("patrol4");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(firstStop, nullptr);
    player->transform().setPosition(firstStop->transform().position() + vec3(1.5f, 0.1f, 0));
    GameObject* death = e->scene().findById("screens/deathScreen");
    ASSERT_NE(death, nullptr);
    EXPECT_FALSE(death->activeInHierarchy());
    float t = 0;
    while (t < 120 && !death->activeInHierarchy()) {
        run(*e, 1);
        t += 1;
    }
    EXPECT_TRUE(death->activeInHierarchy()) << "the monster's first walk ends at the player";
    EXPECT_LT(t, 60) << "caught within a minute";
}

// --- The real executable ---------------------------------------------------------------

using namespace nw::testsupport;

// The walkthrough's game-time bound from the menu to the chapter end (it takes about 115 s).
constexpr double kWalkthroughBound = 180;

TEST(Chapter1Walkthrough, PlaysFromTheMenuToTheChapterEnd) {
    // A fresh data folder: a chapter end stored by an earlier run must not count.
    const fs::path dir = fs::temp_directory_path() / "nw_chapter1_walkthrough";
    fs::remove_all(dir);
    const RunResult r = nightwail("--autoplay --peaceful --seconds 600 --dt 0.02", dir);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(r.report.is_object()) << r.output;
    EXPECT_TRUE(r.report["warnings"].empty()) << r.report["warnings"].dump(1);
    const auto& scenes = r.report["scenes"];
    ASSERT_EQ(scenes.size(), 2u) << scenes.dump();
    EXPECT_EQ(scenes[0]["name"], "test 1");
    EXPECT_EQ(scenes[1]["name"], "test 2");
    EXPECT_TRUE(logHas(r.report, "end")) << r.report["log"].dump();
    EXPECT_EQ(r.report["settings"].value("LVLComplite", 0), 3);
    // The route quits only once the end screen shows; a timed-out wait would be a warning.
    EXPECT_LT(r.report["time"].get<double>(), kWalkthroughBound);
    // Over the end screen the pause button is gone.
    const auto& shown = r.report["widgets"];
    EXPECT_NE(std::find(shown.begin(), shown.end(), "screens/endScreen"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "screens/pauseButton"), shown.end());
}

}  // namespace
}  // namespace nw
