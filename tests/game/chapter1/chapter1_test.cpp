// Chapter one ("test 2") as shipped: it loads clean, its items and monster are wired for a
// fair game, standing still in the monster's patrol ends in the death screen (the controls
// put away under it, its Restart counting on a loading screen of its own), and the
// walkthrough plays it from the menu to the chapter end.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>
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
#include "game/flow/Mapp.h"
#include "game/install.h"
#include "game/items/CarriedItem.h"
#include "game/threats/Ai_Sirenna.h"
#include "tests/support/held_item.h"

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

// Every lamp's pool shows where it falls: no drawn object (the ground, the road) is reached
// by more lamps than the renderer lights it with.
TEST(Chapter1Scene, NoObjectIsReachedByMoreLampsThanItIsLitBy) {
    auto e = chapterOne(true);
    const std::vector<std::string> over = testsupport::litByTooManyLamps(*e);
    EXPECT_TRUE(over.empty()) << joined(over);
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

// Each item's model, scale and hand point let it show in the hand, large enough to make out.
TEST(Chapter1Scene, EveryItemShowsInTheHand) {
    auto e = chapterOne(true);
    testsupport::pastTheOpening(*e);
    testsupport::expectEveryItemShowsInTheHand(
        *e, {"doorKey", "carKey", "bolt", "canister", "electro", "crowbar", "stone"});
}

TEST(Chapter1Scene, MonsterIsFairAndPatrolsOnTheNavigationMesh) {
    auto e = chapterOne(false);
    GameObject* m = e->scene().findById("monster");
    ASSERT_NE(m, nullptr);
    auto* ai = m->getComponent<Ai_Sirenna>();
    auto* agent = m->getComponent<NavMeshAgent>();
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(agent, nullptr);
    // A walking player who has seen it gets away; one who stands or walks into it does not.
    EXPECT_LT(agent->speed, 3.7f) << "slower than the player's walk";
    EXPECT_GT(agent->speed, 2.0f) << "a walk, not a crawl";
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
    // The death screen puts the controls and the pause button away, and a pause opened and
    // closed over it does not bring them back.
    auto* controls = e->scene().findById("player/ui")->getComponent<Canvas>();
    GameObject* pauseButton = e->scene().findById("screens/pauseButton");
    ASSERT_TRUE(controls && pauseButton);
    for (int pauses = 0; pauses < 2; ++pauses) {
        EXPECT_FALSE(controls->enabled()) << pauses;
        EXPECT_FALSE(pauseButton->activeInHierarchy()) << pauses;
        testsupport::tapKey(*e, "escape", kDt);
        testsupport::tapKey(*e, "escape", kDt);
    }
    // Restart counts up on a loading screen of its own from 0%, not from the 99% where the
    // level-start overlay stopped, with the overlay's caption in the player's language.
    e->scene().findById("screens/deathRestart")->getComponent<Button>()->click();
    run(*e, 0.1f);
    GameObject* loading = e->scene().findById("screens/restartLoading");
    ASSERT_TRUE(loading && loading->activeInHierarchy());
    const auto text = [&](const char* id) {
        return std::string(e->scene().findById(id)->getComponent<Text>()->text());
    };
    EXPECT_EQ(text("screens/restartPercent"), "0%");
    EXPECT_EQ(text("screens/restartLoadingCaption"), text("screens/loadingCaption"));
    run(*e, 0.6f);
    EXPECT_EQ(text("screens/restartPercent"), "8%");
}

TEST(Chapter1Scene, TheBasementFloorGivesWayAndItsStairLeadsBackOut) {
    auto e = chapterOne(true);
    testsupport::pastTheOpening(*e);
    GameObject* player = e->scene().findById("player");
    GameObject* intact = e->scene().findById("basementFloorIntact");
    GameObject* broken = e->scene().findById("basementFloorBroken");
    GameObject* trap = e->scene().findById("basementTrap");
    GameObject* out = e->scene().findById("basementStairTop");
    ASSERT_TRUE(player && intact && broken && trap && out);
    // The camera's collider first (reaching over the weak boards), then the body on them.
    const vec3 over = trap->transform().position();
    player->transform().setPosition(vec3(over.x - 1.6f, 0.1f, over.z));
    run(*e, 0.5f);
    EXPECT_TRUE(intact->activeInHierarchy()) << "only the body gives the floor way";
    player->transform().setPosition(vec3(over.x, 0.1f, over.z));
    run(*e, 1.5f);
    EXPECT_FALSE(intact->activeInHierarchy());
    EXPECT_TRUE(broken->activeInHierarchy());
    EXPECT_LT(player->transform().position().y, -3.0f) << "down in the basement";
    // Never stuck: from the basement floor the mesh leads up the stair, its last steps
    // included, to the ground beside the house (the walkthrough climbs them, and the monster
    // follows a player down and up).
    std::vector<vec3> path;
    auto* nav = e->system<NavigationSystem>();
    const vec3 top = out->transform().position();
    ASSERT_TRUE(nav->findPath(player->transform().position(), top, path));
    ASSERT_FALSE(path.empty());
    EXPECT_LT(glm::distance(vec2(path.back().x, path.back().z), vec2(top.x, top.z)), 0.5f)
        << "the path ends at " << path.back().x << ", " << path.back().y << ", " << path.back().z;
    EXPECT_NEAR(path.back().y, top.y, 0.3f);
}

// --- The real executable ---------------------------------------------------------------

using namespace nw::testsupport;

// The walkthrough's game-time bound from the menu to the chapter end (it takes about 115 s).
constexpr double kWalkthroughBound = 180;

// When a widget was first shown (or hidden) after a time in an event log; -1 when never.
double firstWidget(const std::vector<nlohmann::json>& events, const std::string& id, bool shown,
                   double after = -1) {
    for (const auto& ev : events)
        if (ev["kind"] == "widget" && ev["id"] == id && ev["shown"] == shown &&
            ev["t"].get<double>() > after)
            return ev["t"].get<double>();
    return -1;
}
double firstSound(const std::vector<nlohmann::json>& events, const std::string& source,
                  const std::string& clip) {
    for (const auto& ev : events)
        if (ev["kind"] == "sound" && ev["source"] == source && ev["clip"] == clip)
            return ev["t"].get<double>();
    return -1;
}

// The route (content/autoplay/chapter1.json) goes through the opening and the rules screen,
// falls through the basement floor and climbs out by its stair, throws the stone at the tall
// crate, opens the shed's drawer for the car key and, on the end screen, chooses Restart. A
// step that does not finish is a warning.
TEST(Chapter1Walkthrough, PlaysFromTheMenuToTheChapterEnd) {
    // A fresh data folder: a chapter end stored by an earlier run must not count.
    const ScratchDir dir("chapter1_walkthrough");
    const RunResult r = nightwail(
        "--autoplay --peaceful --seconds 600 --dt 0.02 --events " + quote((dir / "ev").string()),
        dir);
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
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "screens/pauseButton"), shown.end());

    const auto events = eventLines(dir / "ev");
    const double loaded = scenes[1]["at"].get<double>();
    EXPECT_GT(firstSound(events, "stoneCrate", "boxBreak"), loaded) << "the thrown stone broke it";
    for (const auto& ev : events)  // crates at rest are not worn down by the world around them
        if (ev["kind"] == "sound" && ev["clip"] == "boxBreak") {
            EXPECT_EQ(ev["source"], "stoneCrate") << "broke by itself at " << ev["t"];
        }
    // Restart on the end screen: the end screen goes and the restart's loading screen shows,
    // caption and all.
    const double end = firstWidget(events, "screens/endScreen", true);
    ASSERT_GT(end, loaded);
    const double restart = firstWidget(events, "screens/endScreen", false, end);
    ASSERT_GT(restart, end);
    EXPECT_EQ(firstWidget(events, "screens/restartLoadingCaption", true, end), restart);
}

// While the pause is open the play keys wait: "e" neither takes nor drops the item beside
// the player, "m" and "tab" do not open the map under the pause panel.
TEST(Chapter1Scene, PlayKeysWaitWhilePaused) {
    auto e = chapterOne(true);
    testsupport::pastTheOpening(*e, kDt);
    GameObject* player = e->scene().findById("player");
    GameObject* stoneObj = e->scene().findById("stone");
    ASSERT_TRUE(player && stoneObj);
    auto* stone = stoneObj->getComponent<CarriedItem>();
    Mapp* map = e->scene().findComponent<Mapp>();
    ASSERT_TRUE(stone && map && map->map1);
    player->transform().setPosition(stoneObj->transform().position() + vec3(1, 1, 0));
    run(*e, 0.5f);
    ASSERT_TRUE(stone->e && stone->e->enabled()) << "the take hint shows beside the stone";

    const auto paused = [&](const char* key) {
        testsupport::tapKey(*e, "escape", kDt);
        EXPECT_EQ(e->time().timeScale, 0.0f);
        testsupport::tapKey(*e, key, kDt);
        testsupport::tapKey(*e, "escape", kDt);
        EXPECT_EQ(e->time().timeScale, 1.0f);
        run(*e, 0.1f);
    };
    for (const char* key : {"m", "tab"}) {
        paused(key);
        EXPECT_FALSE(map->map1->activeSelf()) << key;
        EXPECT_FALSE(map->sitPC) << key;
    }
    paused("e");
    EXPECT_FALSE(stone->takeDrop) << "not taken while paused";
    testsupport::tapKey(*e, "e", kDt);
    ASSERT_TRUE(stone->takeDrop) << "taken once play goes on";
    run(*e, 0.1f);
    paused("e");
    EXPECT_TRUE(stone->takeDrop) << "not dropped while paused";
    testsupport::tapKey(*e, "m", kDt);
    EXPECT_TRUE(map->map1->activeSelf()) << "the map opens once play goes on";
}

// From the chapter's start: the loading overlay, then the 17 s opening with the player and
// the controls (the pause button too) away, then the rules screen until Return; "tab" opens and
// closes the map; a walk south to the edge shows the notice, which fades once the player turns
// back.
TEST(Chapter1Run, OpeningRulesMapAndEdgeNotice) {
    const ScratchDir dir("chapter1_start");
    {
        std::ofstream in(dir / "input.txt");
        // The view starts turned 131 degrees: "w" with "d" walks south down the verge,
        // "s" with "a" back north.
        in << "18.0 key return down\n18.1 key return up\n"
              "19.0 key tab down\n19.1 key tab up\n"
              "20.0 key tab down\n20.1 key tab up\n"
              "20.5 key w down\n20.5 key d down\n27.5 key w up\n27.5 key d up\n"
              "28.0 key s down\n28.0 key a down\n30.0 key s up\n30.0 key a up\n";
    }
    const RunResult r = nightwail("--scene 'test 2' --peaceful --dt 0.05 --seconds 34 --input " +
                                      quote((dir / "input.txt").string()) + " --events " +
                                      quote((dir / "ev").string()),
                                  dir);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.report["warnings"].empty()) << r.report["warnings"].dump(1);
    const auto events = eventLines(dir / "ev");
    // Loading first, then the opening under its bars; at 17 s the bars go and the controls
    // and the rules screen come, in one frame.
    EXPECT_NEAR(firstWidget(events, "screens/loading", false), 7.5, 0.06);
    EXPECT_GE(firstWidget(events, "opening/barTop", true), 0);
    EXPECT_LT(firstWidget(events, "opening/barTop", true), 0.1);
    const double control = firstWidget(events, "player/joystick", true);
    EXPECT_NEAR(control, 17.0, 0.06) << "the player comes at 17 s";
    EXPECT_EQ(firstWidget(events, "opening/barTop", false), control);
    EXPECT_EQ(firstWidget(events, "rules/goal", true), control);
    EXPECT_EQ(firstWidget(events, "screens/pauseButton", true), control)
        << "no pause button before";
    EXPECT_NEAR(firstWidget(events, "rules/goal", false), 18.1, 0.11) << "Return dismisses it";
    // The map: open at the first "tab", closed at the second.
    EXPECT_NEAR(firstWidget(events, "mapClose", true), 19.05, 0.11);
    EXPECT_NEAR(firstWidget(events, "mapOpen", true, 19.5), 20.05, 0.11);
    // The edge: the notice shows at full opacity there and fades after the player leaves.
    double shown = -1, faded = -1;
    for (const auto& ev : events)
        if (ev["kind"] == "alpha" && ev["id"] == "screens/zoneHint") {
            if (ev["edge"] == 1 && shown < 0) shown = ev["t"].get<double>();
            if (ev["edge"] == 0 && shown > 0 && faded < 0) faded = ev["t"].get<double>();
        }
    EXPECT_GT(shown, 23.0) << "at the south edge, not on the way";
    EXPECT_LT(shown, 27.5);
    EXPECT_GT(faded, 28.5) << "after turning back";
    EXPECT_LT(faded, 31.0);
}

}  // namespace
}  // namespace nw
