// Chapter two's goal: the generator fuelled with the canister, and the lever that ends the
// chapter and lowers the bridge.
#include <gtest/gtest.h>

#include "game/flow/car.h"
#include "game/items/podbor.h"
#include "game/world/ElectroEnd.h"
#include "game/world/Generator.h"
#include "tests/game/chapter2/chapter2_level.h"

namespace nw::test {
namespace {

struct GoalLevel : Level {
    GoalLevel() : Level(chapter2Level()) {
        gen = &get<Generator>("gen");
        lever = &get<ElectroEnd>("lever");
        can = &get<podborCanistra2>("canistra2");
        end = &obj("carObj").addComponent<car>();
        frame();
    }
    Image& img(const char* id) { return get<Image>(id); }
    Material& mat() { return *gen->mat; }
    void fuel() {
        can->TakeBolt();
        frame();
        moveTo("cam", kAtGenerator);
    }

    Generator* gen = nullptr;
    ElectroEnd* lever = nullptr;
    podborCanistra2* can = nullptr;
    car* end = nullptr;
};

TEST(Generator, WithoutTheCanisterShowsIconAndCrossThenFadesAfterLeaving) {
    // Nothing in the hand, and another chapter-two item in the hand, both only show the hint.
    for (bool crankInHand : {false, true}) {
        SCOPED_TRACE(crankInHand ? "crank in the hand" : "empty hand");
        GoalLevel lv;
        EXPECT_EQ(lv.mat().color(), Generator::kIdleColor);  // set on creation
        if (crankInHand) lv.get<podborKran>("kran").TakeBolt();
        lv.moveTo("cam", kAtGenerator);
        EXPECT_FLOAT_EQ(lv.gen->alpha, 1);
        EXPECT_FLOAT_EQ(lv.img("genImg").color().a, 1);
        EXPECT_FLOAT_EQ(lv.img("genCrest").color().a, 1);
        EXPECT_TRUE(lv.img("genCrest").enabled());
        EXPECT_FALSE(lv.get<AudioSource>("gen").isPlaying());
        EXPECT_TRUE(lv.obj("canistra2").activeSelf());

        lv.seconds(2);  // standing inside: stays opaque
        EXPECT_FLOAT_EQ(lv.img("genImg").color().a, 1);

        lv.moveTo("cam", kAway);
        EXPECT_TRUE(lv.gen->ghost);
        lv.seconds(0.5f);
        EXPECT_NEAR(lv.img("genCrest").color().a, 0.5f, 0.06f);
        lv.seconds(0.6f);
        EXPECT_FALSE(lv.gen->ghost);
        EXPECT_LE(lv.gen->alpha, 0);
        EXPECT_GT(lv.gen->alpha, -0.05f);  // stops on the first frame at or below 0
        EXPECT_EQ(lv.mat().color(), Generator::kIdleColor);
    }
}

TEST(Generator, TheCanisterFuelsItForGood) {
    GoalLevel lv;
    lv.gen->alpha = 0.25f;  // left from an earlier visit
    lv.can->TakeBolt();
    lv.frame();
    EXPECT_TRUE(lv.img("canistra2_drop").enabled());
    lv.moveTo("cam", kAtGenerator);
    EXPECT_FALSE(lv.obj("canistra2").activeSelf());
    EXPECT_FALSE(lv.can->takeDrop);
    EXPECT_FALSE(lv.img("genCrest").enabled());
    EXPECT_FALSE(lv.img("canistra2_drop").enabled());
    EXPECT_TRUE(lv.get<AudioSource>("gen").isPlaying());
    EXPECT_FLOAT_EQ(lv.gen->alpha, 0.25f);  // no icons with the canister
    EXPECT_TRUE(lv.gen->running());
    EXPECT_EQ(lv.mat().color(), Generator::kRunningColor);

    // Back again with nothing: the icon without its cross; the dark green of the entry is
    // replaced by the bright green in the same frame's update.
    lv.moveTo("cam", kAway);
    lv.seconds(1.5f);
    lv.moveTo("cam", kAtGenerator);
    EXPECT_FLOAT_EQ(lv.img("genImg").color().a, 1);
    EXPECT_FALSE(lv.img("genCrest").enabled());
    EXPECT_EQ(lv.mat().color(), Generator::kRunningColor);
    EXPECT_TRUE(lv.gen->running());
}

TEST(ElectroEnd, OffersTheButtonOnlyOnAnEntryAfterFuelling) {
    GoalLevel lv;
    // Before fuelling: icon and cross, no button.
    lv.moveTo("cam", kAtLever);
    EXPECT_FLOAT_EQ(lv.lever->alpha, 1);
    EXPECT_FLOAT_EQ(lv.img("leverImg").color().a, 1);
    EXPECT_FLOAT_EQ(lv.img("leverCrest").color().a, 1);
    EXPECT_TRUE(lv.img("leverCrest").enabled());
    EXPECT_FALSE(lv.img("leverBtn").enabled());

    // Fuelled while the player stands here (by hand, as if from afar): decided on entry only.
    lv.img("genCrest").setEnabled(false);
    lv.seconds(0.5f);
    EXPECT_FALSE(lv.img("leverBtn").enabled());

    // Leaving hides the button at once and fades the icons.
    lv.moveTo("cam", kAway);
    EXPECT_TRUE(lv.lever->ghost);
    lv.seconds(1.1f);  // an entry does not stop a running fade (intended): let it end
    lv.moveTo("cam", kAtLever);
    EXPECT_FALSE(lv.img("leverCrest").enabled());
    EXPECT_TRUE(lv.img("leverBtn").enabled());
    EXPECT_FLOAT_EQ(lv.img("leverImg").color().a, 1);

    lv.moveTo("cam", kAway);
    EXPECT_FALSE(lv.img("leverBtn").enabled());
    lv.seconds(1.2f);
    EXPECT_FALSE(lv.lever->ghost);
    EXPECT_LE(lv.img("leverImg").color().a, 0);
}

TEST(ElectroEnd, TheWholeChainFromCanisterToBridge) {
    GoalLevel lv;
    lv.fuel();
    lv.moveTo("cam", kAway);
    lv.moveTo("cam", kAtLever);
    ASSERT_TRUE(lv.img("leverBtn").enabled());

    lv.lever->EnableRichag();  // what the button's click runs
    EXPECT_EQ(lv.end->end, 3);
    EXPECT_TRUE(lv.get<AudioSource>("lever").isPlaying());
    lv.frame();
    EXPECT_EQ(lv.get<Animator>("leverAnim").currentState(), "electroTrigger");
    // The chapter-end controller took it on its frame: progress stored.
    EXPECT_EQ(lv.e->settings().getInt("LVLComplite"), 3);

    lv.seconds(1.9f);
    EXPECT_FALSE(lv.get<AudioSource>("carObj").isPlaying());
    EXPECT_EQ(lv.get<Animator>("bridge").currentState(), "idle");
    lv.seconds(0.2f);
    EXPECT_TRUE(lv.get<AudioSource>("carObj").isPlaying());
    EXPECT_EQ(lv.get<Animator>("bridge").currentState(), "MostTrigger");
    EXPECT_EQ(lv.get<Animator>("carObj").currentState(), "startCarTrigger");
}

// "e" (a gamepad's A) pulls the lever while its button shows, as a tap does: the chapter can
// be finished without a touch screen or a mouse.
TEST(ElectroEnd, TheUseKeyPullsItWhileItsButtonShows) {
    GoalLevel lv;
    auto pressE = [&] {
        lv.e->input().beginFrame();
        lv.e->input().keyEvent("e", true);
        lv.e->frame(kDt);
        lv.e->input().beginFrame();
        lv.e->input().keyEvent("e", false);
        lv.e->frame(kDt);
    };
    const auto ended = [&] { return lv.e->settings().hasKey("LVLComplite"); };
    lv.moveTo("cam", kAtLever);
    pressE();
    EXPECT_FALSE(ended()) << "no fuel, no button";
    lv.fuel();
    lv.moveTo("cam", kAway);
    lv.moveTo("cam", kAtLever);
    ASSERT_TRUE(lv.img("leverBtn").enabled());
    lv.e->time().timeScale = 0;
    pressE();
    EXPECT_FALSE(ended()) << "not behind the pause";
    lv.e->time().timeScale = 1;
    pressE();
    EXPECT_EQ(lv.e->settings().getInt("LVLComplite"), 3);
}

TEST(ElectroEnd, EveryPressRepeatsAllSteps) {
    GoalLevel lv;
    lv.lever->EnableRichag();
    lv.seconds(1);
    lv.e->settings().setInt("LVLComplite", 0);
    lv.lever->EnableRichag();  // one second after the first
    EXPECT_EQ(lv.end->end, 3);
    lv.frame();
    EXPECT_EQ(lv.e->settings().getInt("LVLComplite"), 3);
    lv.seconds(1.1f);  // the first run's car start
    ASSERT_TRUE(lv.get<AudioSource>("carObj").isPlaying());
    const float first = lv.get<AudioSource>("carObj").time();
    lv.seconds(1);  // the second run restarts the engine sound
    EXPECT_TRUE(lv.get<AudioSource>("carObj").isPlaying());
    EXPECT_LT(lv.get<AudioSource>("carObj").time(), first + 0.5f);
}

TEST(ChapterTwoGoal, ReferencesWithoutTheirComponentWarnAndDoNothing) {
    Level lv(chapter2Level(R"(,
  {"id": "plain"},
  {"id": "gen2", "position": [10, 1, 20], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
     {"type": "Generator", "GeneratorImage": "#genImg:Image", "Generatorcrest": "#genCrest:Image",
      "Canistra": "#plain", "drop": "#canistra2_drop:Image", "mat": "asset:material/generator"}]},
  {"id": "lever2", "position": [20, 1, 20], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
     {"type": "ElectroEnd", "generator": "#plain", "ElectroImage": "#leverImg:Image",
      "Electrocrest": "#leverCrest:Image", "enableElectro": "#leverBtn:Image",
      "richag": "#leverAnim:Animator", "Most": "#bridge:Animator",
      "carSound": "#carObj:AudioSource", "CarAnim": "#carObj:Animator", "car": "#plain"}]})"));
    ASSERT_TRUE(lv.loaded);
    lv.moveTo("cam", {10, 1, 20});
    EXPECT_TRUE(lv.warned("Canistra carries no podborCanistra2"));
    EXPECT_TRUE(lv.warned("no AudioSource"));
    EXPECT_FLOAT_EQ(lv.get<Generator>("gen2").alpha, 1);  // the hint still shows
    lv.moveTo("cam", {20, 1, 20});
    EXPECT_TRUE(lv.warned("generator carries no Generator"));
    EXPECT_FALSE(lv.get<Image>("leverBtn").enabled());
    lv.get<ElectroEnd>("lever2").EnableRichag();
    EXPECT_TRUE(lv.warned("car carries no car component"));
}

}  // namespace
}  // namespace nw::test
