// The threat test level (content/scenes/dev/threat_test.json) played through: fitting the
// three car parts ends the chapter and the end screen goes on to chapter two; standing still
// in the monster's path ends with the death screen.
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/flow/car.h"
#include "game/install.h"
#include "game/items/podbor.h"
#include "game/threats/Ai_Sirenna.h"
#include "game/world/openDoor.h"
#include "game/world/zamok.h"
#include "tests/support/chapter_engine.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
// The length of one simulated frame. seconds() divides by it, so 0.3 s becomes 18 calls of
// frame().
constexpr float kLevelDt = 1.0f / 60.0f;
const char* kLevel = NW_SOURCE_DIR "/content/scenes/dev/threat_test.json";

// Holds a headless engine with the threat level loaded and steps it by hand. A test must ASSERT on
// loaded before anything else, because a failed load does not stop the constructor.
class ThreatLevel {
  public:
    explicit ThreatLevel(bool peaceful) {
        // The process id and the test name together keep two runs, or two tests of one run, from
        // sharing a data directory.
        data = fs::temp_directory_path() /
               ("nw_threat_level_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Process ids are reused, so a directory left by an earlier run could have this very name;
        // it is emptied before the engine sees it.
        fs::remove_all(data);
        fs::create_directories(data);
        EngineConfig c;
        c.contentDir = NW_SOURCE_DIR "/content";
        c.dataDir = data;
        c.headless = true;
        c.peaceful = peaceful;
        e = std::make_unique<Engine>(c);
        e->log().quiet = true;
        e->renderEnabled = false;
        installFacilities(*e, true);
        installGame(*e);
        std::string err;
        // ASSERT macros cannot be used in a constructor, so a failure is recorded here and the
        // result kept in loaded for the test.
        EXPECT_TRUE(e->loadSceneIndex(err)) << err;
        loaded = e->loadSceneNow(kLevel, err);
        EXPECT_TRUE(loaded) << err;
    }
    ~ThreatLevel() {
        // The engine goes first, so that nothing of it is alive when its data directory is
        // removed. The error_code overload keeps a failed removal from throwing out of the
        // destructor.
        e.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    // The id must exist in the scene, since the result is a reference; the expectation prints the
    // id that was not found.
    GameObject& obj(const std::string& id) {
        GameObject* o = e->scene().findById(id);
        EXPECT_NE(o, nullptr) << id;
        return *o;
    }
    void frame() {
        e->input().beginFrame();
        e->frame(kLevelDt);
    }
    void seconds(float s) {
        // Adding 0.5 rounds to the nearest whole frame; plain truncation could lose one when the
        // division lands just under a whole number.
        for (int i = 0; i < static_cast<int>(s / kLevelDt + 0.5f); ++i) frame();
    }
    // Puts the player there directly, with no path walked in between, then runs 18 frames so the
    // level can react.
    void walkTo(vec3 p) {
        obj("player").transform().setPosition(p);
        seconds(0.3f);
    }
    // Taps an on-screen button, which must be showing.
    void tap(const std::string& id) {
        auto* img = obj(id).getComponent<Image>();
        ASSERT_NE(img, nullptr) << id;
        // click() is called on the component directly, so the test itself has to check that the
        // player could see the button. A failed ASSERT leaves tap() alone, and the calling test
        // goes on.
        ASSERT_TRUE(img->enabled()) << id << " is hidden";
        obj(id).getComponent<Button>()->click();
        frame();
    }
    bool logged(const std::string& line) {
        for (const auto& l : e->log().lines())
            if (l == line) return true;
        return false;
    }

    fs::path data;
    std::unique_ptr<Engine> e;
    bool loaded = false;
};

TEST(ThreatLevel, FittingTheThreePartsEndsTheChapterAndGoesOnToChapterTwo) {
    ThreatLevel lv(/*peaceful=*/true);
    ASSERT_TRUE(lv.loaded);
    EXPECT_FALSE(lv.obj("monster").activeSelf());
    auto& theCar = *lv.obj("car").getComponent<car>();
    // The player leaves the car after each of the first two parts, so every delivery is a fresh
    // arrival. The car's end counts them: 1, then 2.
    const vec3 atCar{2.9f, 0, 12}, away{0, 0, 0};

    // The door key opens the shed's padlock; the electrical part lies inside.
    lv.walkTo({-8, 0, 2.8f});
    lv.tap("keyTake");
    EXPECT_TRUE(lv.obj("key").getComponent<podborKey>()->takeDrop);
    lv.walkTo({-12.5f, 0, 12.4f});
    EXPECT_TRUE(lv.obj("padlock1").getComponent<zamok>()->openzamok);
    lv.tap("doorButton");
    EXPECT_TRUE(lv.obj("door1/pivot").getComponent<openDoor>()->open);
    lv.seconds(1.5f);
    lv.tap("keyDrop");
    lv.seconds(0.5f);
    lv.walkTo({-12, 0, 16.4f});
    lv.tap("electroTake");
    lv.walkTo(atCar);
    EXPECT_EQ(theCar.end, 1);
    lv.walkTo(away);

    lv.walkTo({8, 0, 2.8f});
    lv.tap("canistraTake");
    lv.walkTo(atCar);
    EXPECT_EQ(theCar.end, 2);
    lv.walkTo(away);

    lv.walkTo({10, 0, 16.8f});
    lv.tap("autokeyTake");
    lv.walkTo(atCar);  // the third part: the chapter ends
    EXPECT_TRUE(lv.logged("end"));
    EXPECT_EQ(lv.e->settings().getInt("LVLComplite"), 3);
    for (const char* id : {"canistra", "electro", "autokey"})
        EXPECT_FALSE(lv.obj(id).activeSelf()) << id;

    lv.seconds(7.2f);
    EXPECT_TRUE(lv.obj("screens/endScreen").activeInHierarchy());
    EXPECT_FALSE(lv.obj("player").activeSelf());
    EXPECT_TRUE(lv.obj("car/cameraEnd").activeSelf());
    lv.tap("screens/endContinue");
    lv.seconds(2.7f);
    // The history must hold this level and the one after it; stopping here also keeps back() from
    // reading an empty list.
    ASSERT_GE(lv.e->sceneHistory().size(), 2u);
    EXPECT_EQ(lv.e->sceneHistory().back().name, "test 3");
}

TEST(ThreatLevel, StandingStillInTheMonstersPathEndsInDeath) {
    ThreatLevel lv(/*peaceful=*/false);
    ASSERT_TRUE(lv.loaded);
    auto& m = *lv.obj("monster").getComponent<Ai_Sirenna>();
    auto* deathSound = lv.obj("deathView").getComponent<AudioSource>();
    int clips = 0, last = 0;
    // At most 1800 frames, 30 simulated seconds, so a monster that never strikes fails the test
    // instead of hanging it.
    for (int i = 0; i < 60 * 30 && !lv.obj("screens/deathScreen").activeSelf(); ++i) {
        lv.frame();
        const int now = deathSound->playingOneShots();
        // Counts starts by adding up the rises: readings of 0, 1, 1, 0 give one clip. A clip that
        // ends lowers last but takes nothing off the sum.
        clips += now > last ? now - last : 0;
        last = now;
    }
    EXPECT_TRUE(lv.obj("screens/deathScreen").activeInHierarchy());
    EXPECT_EQ(m.deathBool, 2);
    EXPECT_EQ(clips, 1);
    // Death must happen once: three more seconds with the player still there may not move
    // deathBool on.
    lv.seconds(3);
    EXPECT_EQ(m.deathBool, 2);
}

// A player who reaches the goal with the monster at their heels sees the end shot without
// its static: the threat stands down at the goal, in both chapters.
TEST(ChapterEnd, AHuntingMonsterLeavesNoStaticOverTheEndShot) {
    for (const char* scene : {"test 2", "test 3"}) {
        SCOPED_TRACE(scene);
        auto e = testsupport::loadChapter(scene, /*peaceful=*/false);
        testsupport::pastTheOpening(*e);
        GameObject* player = e->scene().findById("player");
        GameObject* monster = e->scene().findById("monster");
        ASSERT_TRUE(player && monster);
        // Fifteen units away along z is near enough to be heard, which the ASSERTs below confirm.
        // Without them the test could pass with no static ever shown.
        player->transform().setPosition(monster->transform().position() + vec3(0, 0, 15));
        testsupport::runFor(*e, 1);
        const auto* m = monster->getComponent<Ai_Sirenna>();
        ASSERT_LT(m->dist, Ai_Sirenna::kHearRange);
        ASSERT_GT(m->alpha, 0.2f) << "the static shows before the goal";

        auto* theCar = e->scene().findById("car")->getComponent<car>();
        // Stands in for fitting all three parts, so neither chapter has to be played through.
        theCar->end = 3;
        testsupport::runFor(*e, 4);  // black after 1 s, the end shot from 3 s
        ASSERT_TRUE(theCar->cameraEnd->activeInHierarchy());
        for (const auto& o : e->scene().objects()) {
            const auto* overlay = o->getComponent<ScreenOverlay>();
            // Overlays that are off or have no material draw nothing to check; an active one
            // passes if its colour is fully transparent.
            if (overlay && overlay->isActiveAndEnabled() && overlay->material) {
                EXPECT_LE(overlay->material->color().a, 0.0f) << o->id() << " draws over the shot";
            }
        }
        EXPECT_FALSE(e->scene().findById("screens/deathScreen")->activeInHierarchy());
    }
}

}  // namespace
}  // namespace nw
