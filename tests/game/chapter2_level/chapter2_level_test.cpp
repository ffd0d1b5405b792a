// Chapter two ("test 3") as shipped: it loads clean, every obstacle is wired to the item it
// yields to and the chain reaches the chapter end, the shears stay out of reach until the
// crank winds the well's bucket up, and the walkthrough plays it to the end screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>
#include "tests/support/chapter_engine.h"
#include "tests/support/held_item.h"
#include "tests/support/run_game.h"

#include <algorithm>
#include <cmath>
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
#include "game/flow/car.h"
#include "game/install.h"
#include "game/items/podbor.h"
#include "game/player/SitScript.h"
#include "game/world/ElectroEnd.h"
#include "game/world/Generator.h"
#include "game/world/Well.h"
#include "game/world/bugor.h"
#include "game/world/comod.h"
#include "game/world/openDoor2.h"
#include "game/world/verevka.h"
#include "game/world/zamok2.h"

namespace fs = std::filesystem;

namespace nw {
namespace {

constexpr float kDt = 0.02f;

std::unique_ptr<Engine> chapterTwo() {
    return testsupport::loadChapter("test 3", true);
}

void run(Engine& e, float seconds) {
    testsupport::runFor(e, seconds, kDt);
}

using testsupport::joined;

GameObject* byId(Engine& e, const std::string& id) {
    GameObject* o = e.scene().findById(id);
    EXPECT_NE(o, nullptr) << id;
    return o;
}

template <class T>
T* comp(Engine& e, const std::string& id) {
    GameObject* o = byId(e, id);
    T* c = o ? o->getComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << id;
    return c;
}

TEST(Chapter2Scene, LoadsAndRunsWithoutWarnings) {
    auto e = chapterTwo();
    run(*e, 5);
    EXPECT_TRUE(e->log().warnings().empty()) << joined(e->log().warnings());
    EXPECT_EQ(e->scene().name(), "test 3");
}

// Every lamp's pool shows where it falls: no drawn object (the ground, the road) is reached
// by more lamps than the renderer lights it with.
TEST(Chapter2Scene, NoObjectIsReachedByMoreLampsThanItIsLitBy) {
    auto e = chapterTwo();
    std::vector<std::string> over = testsupport::litByTooManyLamps(*e);
    // The river's water stays whole: its texture is stretched over the whole river.
    std::erase_if(over, [](const std::string& s) { return s.starts_with("riverWater "); });
    EXPECT_TRUE(over.empty()) << joined(over);
}

TEST(Chapter2Scene, EachObstacleYieldsToItsItemAndTheLeverEndsTheChapter) {
    auto e = chapterTwo();
    auto* well = comp<Well>(*e, "well");
    auto* rope = comp<verevka>(*e, "rope");
    auto* mound = comp<bugor>(*e, "mound");
    auto* padlock = comp<zamok2>(*e, "shedPadlock");
    auto* door = comp<openDoor2>(*e, "shedDoor/pivot");
    auto* gen = comp<Generator>(*e, "gen");
    auto* lever = comp<ElectroEnd>(*e, "gen/lever");
    auto* key = comp<podborKey2>(*e, "key2");
    auto* canister = comp<podborCanistra2>(*e, "canister");
    auto* theCar = comp<car>(*e, "car");
    ASSERT_TRUE(well && rope && mound && padlock && door && gen && lever && key && canister &&
                theCar);

    EXPECT_EQ(well->KranObject, byId(*e, "crank"));
    EXPECT_EQ(rope->secator, byId(*e, "shears"));
    EXPECT_EQ(key->verevka, byId(*e, "rope"));
    EXPECT_EQ(padlock->key, byId(*e, "key2"));
    EXPECT_TRUE(door->zamokdoorOn);
    EXPECT_EQ(door->zamok, byId(*e, "shedPadlock"));
    EXPECT_EQ(mound->lopata, byId(*e, "shovel"));
    EXPECT_EQ(gen->Canistra, byId(*e, "canister"));
    EXPECT_EQ(gen->drop, canister->drop) << "fuelling hides the canister's own drop button";
    EXPECT_EQ(lever->generator, byId(*e, "gen"));
    EXPECT_EQ(lever->car, byId(*e, "car"));
    EXPECT_EQ(theCar->panelEnd1, byId(*e, "screens/endCaption2"));
    EXPECT_EQ(theCar->disable1, byId(*e, "screens/endCaption1"));

    // The door's two poses stay inside 0..360, so it eases between them the short way.
    EXPECT_GT(door->opendoor.y, 1.0f);
    EXPECT_LT(door->defaultdoor.y, 359.0f);
    EXPECT_NEAR(door->defaultdoor.y - door->opendoor.y, door->Gradus, 0.01f);
}

// The shovel and the canister once showed in the hand at 1/25 and 1/20 of their size.
TEST(Chapter2Scene, EveryItemShowsInTheHand) {
    auto e = chapterTwo();
    testsupport::pastTheOpening(*e);
    testsupport::expectEveryItemShowsInTheHand(*e,
                                               {"crank", "shears", "key2", "shovel", "canister"});
}

TEST(Chapter2Scene, ItemsLieApartWithTheirSolidColliderFirst) {
    auto e = chapterTwo();
    const char* items[] = {"crank", "shears", "key2", "shovel", "canister"};
    std::vector<vec3> where;
    for (const char* id : items) {
        SCOPED_TRACE(id);
        GameObject* o = byId(*e, id);
        ASSERT_NE(o, nullptr);
        auto* first = o->getComponent<Collider>();
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(first->isTrigger) << "the item's own collider is the first one";
        EXPECT_NE(o->getComponent<Rigidbody>(), nullptr);
        EXPECT_NE(o->getComponent<CarriedItem>(), nullptr);
        where.push_back(o->transform().position());
    }
    for (std::size_t i = 0; i < where.size(); ++i)
        for (std::size_t j = i + 1; j < where.size(); ++j)
            EXPECT_GT(glm::distance(where[i], where[j]), 7.0f) << items[i] << " / " << items[j];
}

// The shears lie in the well's bucket, deep in the shaft: standing at the well shows no take
// button until the crank has wound the bucket up.
TEST(Chapter2Scene, ShearsComeUpOnlyWithTheBucket) {
    auto e = chapterTwo();
    run(*e, 17.5f);  // the opening: the player comes at 17 s
    GameObject* player = byId(*e, "player");
    GameObject* wellObj = byId(*e, "well");
    auto* shears = comp<podborSecator>(*e, "shears");
    auto* crank = comp<podborKran>(*e, "crank");
    ASSERT_TRUE(player && wellObj && shears && crank);
    const vec3 w = wellObj->transform().position();
    const vec3 away = w + vec3(0, 0.1f, -8);
    for (const vec3 side : {vec3(1.3f, 0.1f, 0), vec3(0, 0.1f, 1.3f), vec3(-1.3f, 0.1f, 0)}) {
        player->transform().setPosition(w + side);
        run(*e, 1.5f);
        EXPECT_FALSE(shears->take->enabled()) << "at the well's side " << side.x << "," << side.z;
        player->transform().setPosition(away);
        run(*e, 0.5f);
    }
    crank->TakeBolt();
    run(*e, 1.0f);
    player->transform().setPosition(w + vec3(1.4f, 0.1f, 0));
    run(*e, 0.5f);
    EXPECT_FALSE(crank->gameObject().activeInHierarchy()) << "the well took the crank";
    run(*e, 4.0f);
    EXPECT_TRUE(shears->take->enabled()) << "the bucket brought the shears up to the view";
}

// The crank lies in the tool chest's drawer and slides out with it toward the yard (west),
// held there, not dropping through it, until it is taken.
TEST(Chapter2Scene, TheCrankRidesOutWithItsDrawer) {
    auto e = chapterTwo();
    auto* drawer = comp<comod>(*e, "toolChest/drawer");
    GameObject* crank = byId(*e, "crank");
    ASSERT_TRUE(drawer && crank);
    run(*e, 1.0f);
    const vec3 shut = crank->transform().position();
    drawer->onClick();
    run(*e, 1.0f);
    const vec3 out = crank->transform().position();
    EXPECT_EQ(drawer->open, comod::kOpen);
    EXPECT_NEAR(out.x - shut.x, -0.45f, 0.05f);
    EXPECT_NEAR(out.y, shut.y, 0.01f);
    EXPECT_NEAR(out.z, shut.z, 0.01f);
}

// Every low place to hide has a cover a crouched player fits under and a standing one does
// not, over the middle of its volume.
TEST(Chapter2Scene, HidingPlacesFitACrouchedPlayerOnly) {
    auto e = chapterTwo();
    PhysicsSystem* physics = physicsOf(*e);
    ASSERT_NE(physics, nullptr);
    int places = 0;
    for (const auto& o : e->scene().objects()) {
        if (!o->getComponent<bunker>()) continue;
        ++places;
        SCOPED_TRACE(o->name());
        const vec3 p = o->transform().position();
        RaycastHit hit;
        ASSERT_TRUE(physics->raycast(vec3(p.x, 0.2f, p.z), vec3(0, 1, 0), 10, hit)) << "no cover";
        EXPECT_GT(hit.point.y, SitScript::kCrouchHeight + 0.1f);
        EXPECT_LT(hit.point.y, 2.9f) << "a standing player (3 m) would fit";
    }
    EXPECT_GE(places, 3);
}

// The lever's end: the screen goes black, the end camera fades in on the bridge while its deck
// is still up, the deck is down before the end screen shows, and Restart leaves the loading
// screen on while it counts.
TEST(Chapter2Scene, TheEndCameraSeesTheBridgeComeDownAndRestartShowsTheLoading) {
    auto e = chapterTwo();
    auto* lever = comp<ElectroEnd>(*e, "gen/lever");
    auto* theCar = comp<car>(*e, "car");
    GameObject* deck = byId(*e, "Deck");
    GameObject* planks = byId(*e, "deckPlanks");
    ASSERT_TRUE(lever && theCar && deck && planks && theCar->cameraEnd && theCar->DeathText &&
                theCar->loadscene1);
    const auto inView = [&] {
        const Transform& cam = theCar->cameraEnd->transform();
        const vec3 to = glm::normalize(planks->transform().position() - cam.position());
        return glm::degrees(std::acos(glm::dot(to, cam.forward())));
    };
    const auto pitch = [&] {  // 0 raised, 80 lowered
        const float x = deck->transform().localEulerAngles().x;
        return x > 180 ? x - 360 : x;
    };
    run(*e, 8.0f);  // past the level-start loading overlay, which shares the loading screen
    lever->EnableRichag();
    float t = 0;
    while (!(theCar->minusAlpha && theCar->alpha2 <= 0.5f) && t < 10) run(*e, kDt), t += kDt;
    ASSERT_TRUE(theCar->cameraEnd->activeInHierarchy());
    EXPECT_LT(pitch(), 10.0f) << "half faded in at " << t << " s, the deck is still up";
    EXPECT_LT(inView(), 20.0f);
    while (!theCar->DeathText->activeInHierarchy() && t < 10) run(*e, kDt), t += kDt;
    EXPECT_NEAR(pitch(), 80.0f, 1.0f) << "the deck is down when the end screen shows at " << t;
    EXPECT_LT(inView(), 20.0f);
    // The last chapter offers no next one: Restart comes first, where Continue stands in
    // chapter one.
    run(*e, 0.1f);
    EXPECT_FALSE(byId(*e, "screens/endContinue")->activeInHierarchy());
    const UiSystem* ui = e->system<UiSystem>();
    ASSERT_NE(ui->focused(), nullptr);
    EXPECT_EQ(ui->focused()->id(), "screens/endRestart");
    const UiRect restart = *ui->screenRect(*byId(*e, "screens/endRestart"));
    const UiRect exit = *ui->screenRect(*byId(*e, "screens/endExit"));
    EXPECT_GT(restart.min.y, exit.max.y) << "Restart above Exit, not on it";

    theCar->restart();
    run(*e, 1.0f);
    EXPECT_FALSE(theCar->DeathText->activeInHierarchy());
    EXPECT_TRUE(theCar->loadscene1->activeInHierarchy())
        << "the loading screen shows while it counts";
}

// --- The real executable ---------------------------------------------------------------

using namespace nw::testsupport;

// The content folder to play from: the shipped one once its route index names chapter two,
// otherwise a copy of it (links to every folder) whose index adds the chapter-two route.
fs::path contentWithChapterTwoRoute(const fs::path& dir) {
    const fs::path content = fs::path(NW_SOURCE_DIR) / "content";
    std::ifstream idx(content / "autoplay" / "index.json");
    auto index = nlohmann::json::parse(idx, nullptr, false);
    if (index.is_object() && index.contains("test 3")) return content;
    const fs::path copy = dir / "content";
    fs::create_directories(copy / "autoplay");
    for (const auto& entry : fs::directory_iterator(content)) {
        if (entry.path().filename() == "autoplay") continue;
        fs::create_directory_symlink(entry.path(), copy / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(content / "autoplay"))
        if (entry.path().filename() != "index.json")
            fs::create_symlink(entry.path(), copy / "autoplay" / entry.path().filename());
    if (!index.is_object()) index = nlohmann::json::object();
    index["test 3"] = "chapter2.json";
    std::ofstream(copy / "autoplay" / "index.json") << index.dump();
    return copy;
}

// The walkthrough's game-time bound from the chapter's start to its end screen (it takes
// about 95 s).
constexpr double kWalkthroughBound = 150;

TEST(Chapter2Walkthrough, PlaysFromTheStartToTheEndScreen) {
    const ScratchDir dir("chapter2_walkthrough");
    const fs::path content = contentWithChapterTwoRoute(dir);
    const RunResult r = nightwail(
        "--autoplay --peaceful --scene 'test 3' --seconds 600 --content " + quote(content.string()),
        dir / "data");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(r.report.is_object()) << r.output;
    // A step that times out (a button that never showed, the end screen not reached) warns.
    EXPECT_TRUE(r.report["warnings"].empty()) << r.report["warnings"].dump(1);
    const auto& scenes = r.report["scenes"];
    ASSERT_EQ(scenes.size(), 1u) << scenes.dump();
    EXPECT_EQ(scenes[0]["name"], "test 3");
    EXPECT_TRUE(logHas(r.report, "end")) << r.report["log"].dump();
    EXPECT_EQ(r.report["settings"].value("LVLComplite", 0), 3);
    EXPECT_LT(r.report["time"].get<double>(), kWalkthroughBound);
}

// With threats on, the clown under the yard lamp sees the walkthrough coming up from the
// tractor, follows it to the well, stops there while the player stands by the well's lamp,
// and sets off again when the player walks on.
TEST(Chapter2Walkthrough, TheClownFollowsAndTheWellsLampHoldsItOff) {
    const ScratchDir dir("chapter2_clown");
    const fs::path content = contentWithChapterTwoRoute(dir);
    const fs::path events = dir / "events.jsonl";
    const RunResult r =
        nightwail("--autoplay --seed 7 --scene 'test 3' --seconds 45 --content " +
                      quote(content.string()) + " --events " + quote(events.string()),
                  dir / "data");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::pair<std::string, double>> states;  // state, distance
    for (const auto& e : eventLines(events))
        if (e["kind"] == "stalker" && e["id"] == "clown")
            states.emplace_back(e["state"], e["distance"].get<double>());
    ASSERT_GE(states.size(), 3u) << r.output;
    EXPECT_EQ(states[0].first, "chasing");
    EXPECT_GT(states[0].second, 8.0) << "seen from across the yard";
    EXPECT_EQ(states[1].first, "held");
    EXPECT_LE(states[1].second, 3.0);
    EXPECT_EQ(states[2].first, "chasing") << "the player walked on";
}

// A short play from the bus stop with an input script: the rules screen dismissed with
// Return once control passes at 17 s, then what the script does; the report at the end.
RunResult playChapterTwo(const std::string& name, const std::string& script, double seconds) {
    const ScratchDir dir("chapter2_" + name);
    const fs::path input = dir / "input.txt";
    std::ofstream(input) << "18 key return down\n18.1 key return up\n" << script;
    return nightwail("--peaceful --scene 'test 3' --input " + quote(input.string()) +
                         " --seconds " + std::to_string(seconds),
                     dir / "data");
}

// Walking north up the road from the bus stop (the player starts facing yaw 131, so the
// stick points back over the left shoulder) ends at the river bank with the edge notice up.
TEST(Chapter2Play, TheRiverBankShowsTheEdgeNotice) {
    const RunResult r = playChapterTwo("river", "18.5 joystick -0.755 -0.656\n", 40);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(r.report.is_object()) << r.output;
    EXPECT_GT(r.report["player"][2].get<double>(), 22.0) << "at the river bank";
    EXPECT_EQ(r.report["texts"].value("screens/zoneHint", ""), "I don't need to go there.")
        << r.report["texts"].dump();
}

// "tab" opens the map (its close button replaces the open one) and a second "tab" shuts it.
TEST(Chapter2Play, TabOpensAndClosesTheMap) {
    for (const auto& [presses, open] : {std::pair{1, true}, std::pair{2, false}}) {
        std::string script;
        for (int k = 0; k < presses; ++k)
            script += std::to_string(19 + k) + " key tab down\n" + std::to_string(19 + k) +
                      ".1 key tab up\n";
        const RunResult r = playChapterTwo("map", script, 21.5);
        ASSERT_EQ(r.status, 0) << r.output;
        const auto& shown = r.report["widgets"];
        const auto has = [&](const char* id) {
            return std::find(shown.begin(), shown.end(), id) != shown.end();
        };
        EXPECT_EQ(has("mapClose"), open) << presses << " presses: " << shown.dump();
        EXPECT_EQ(has("mapOpen"), !open) << presses << " presses: " << shown.dump();
    }
}

}  // namespace
}  // namespace nw
