/*
 * Drives the animator's state machine on a headless engine and compares poses, clocks and state
 * names with values worked out by hand. The usual path is a controller parsed from JSON, handed to
 * an Animator, steered through its parameters and advanced with engine frames. A parameter change
 * shows in the state after the next frame, so the tests run at least one frame between setting and
 * checking. The later tests leave the shared fixture: they parse faulty controllers without an
 * engine, or load the controllers and assets in the content directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
constexpr float kDt = 1.0f / 60.0f;
// Built from a path fixed at compile time, so the tests do not depend on the working directory.
const fs::path kContent = fs::path(NW_SOURCE_DIR) / "content";

// A box with a lid: "go" opens the lid (up 1 m, turned 90 degrees in 1 s), the bool "shut"
// brings it back; "walk" wobbles the box while "pace" is above 0.5, at the speed "pace".
const char* kBox = R"({
  "parameters": {"go": "trigger", "other": "trigger", "shut": "bool",
                 "pace": {"type": "float", "default": 0.25}},
  "entry": "closed",
  "states": {
    "closed": {"length": 1},
    "open": {"length": 1, "tracks": [
      {"path": "Lid", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]]},
      {"path": "Lid", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]}]},
    "walk": {"length": 2, "loop": true, "speedParameter": "pace", "tracks": [
      {"path": "", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [2, 2, 2]], [2, [1, 1, 1]]]}]},
    "late": {"length": 1}
  },
  "transitions": [
    {"from": "closed", "to": "open", "when": [{"trigger": "go"}]},
    {"from": "open", "to": "closed", "when": [{"bool": "shut", "equals": true}]},
    {"from": "closed", "to": "walk", "when": [{"float": "pace", "greater": 0.5}]},
    {"from": "walk", "to": "closed", "when": [{"float": "pace", "less": 0.5}]},
    {"from": "walk", "to": "late", "exitTime": 0.9, "when": [{"trigger": "other"}]}
  ]
})";

// Keeps the last colour the animator passed on, so that a test can read a colour track without a
// renderer. It sits on the same object as the Animator because the track's path is empty. It
// starts at zero in all four channels, so a track that never arrives fails the check for 0.5.
class ColourSpy : public Component, public ColorTarget {
  public:
    void setAnimatedColor(Color c) override { last = c; }
    Color last{0, 0, 0, 0};
};

// Builds a box with a child lid and puts the animator on the box, since the tracks find the lid by
// its path below the animated object. The lid rests at x = 1 instead of the origin: a clip that
// overwrote the position, rather than adding to it, would show at once.
class AnimatorTest : public ::testing::Test {
  protected:
    AnimatorTest() : engine_(config()) {
        engine_.log().quiet = true;
        installAnimation(engine_);
        // The scene is loaded before any object is created, because the box and the lid are made
        // in the scene that is current afterwards.
        std::string err;
        EXPECT_TRUE(engine_.loadSceneFromJson("t", R"({"objects": []})", "t.json", err)) << err;
        box_ = &engine_.scene().createObject("Box");
        lid_ = &engine_.scene().createObject("Lid", &box_->transform());
        lid_->transform().setLocalPosition({1, 0, 0});
        controller_ = parse(kBox);
        anim_ = &box_->addComponent<Animator>();
        // The animator gets a plain pointer; controller_ holds the ownership while the tests run
        // frames.
        anim_->setController(controller_.get());
    }
    static EngineConfig config() {
        EngineConfig c;
        c.contentDir = kContent;
        c.headless = true;
        return c;
    }
    // A refusal is recorded as a failure with the parser's reason, but null is still returned, as
    // EXPECT does not end the test.
    static std::shared_ptr<AnimatorController> parse(const char* text) {
        std::string err;
        auto c = AnimatorController::parse(json::parse(text), err);
        EXPECT_NE(c, nullptr) << err;
        return c;
    }
    void run(float seconds) {
        // Rounds to whole frames, so that float error in the division cannot drop one: 0.5 s gives
        // 30 frames, 0.3 s gives 18, and kDt itself gives exactly one.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i)
            engine_.frame(kDt);
    }
    vec3 lidPos() const { return lid_->transform().localPosition(); }
    float lidYaw() const { return lid_->transform().localEulerAngles().y; }

    Engine engine_;
    GameObject* box_;
    GameObject* lid_;
    std::shared_ptr<AnimatorController> controller_;
    Animator* anim_;
};

TEST_F(AnimatorTest, ATriggerMovesToItsStateAndTheClipSamplesThePoses) {
    // No transition out of "closed" applies here: "go" is not set and "pace" has its default 0.25,
    // not above 0.5.
    run(0.5f);
    EXPECT_EQ(anim_->currentState(), "closed");
    EXPECT_EQ(lidPos(), vec3(1, 0, 0));  // nothing animates the lid yet
    anim_->setTrigger("go");
    // This one frame takes the transition but does not advance the new state: the lid is still at
    // y = 0, where a clip already moved on by 1/60 s would give about 0.017.
    run(kDt);
    EXPECT_EQ(anim_->currentState(), "open");
    EXPECT_NEAR(lidPos().y, 0.0f, 1e-5f);
    // 30 frames bring the clip to 0.5 of its 1 s: y is half of 1 m and the yaw half of 90 degrees.
    // The keys hold x = 0, so the lid's own x = 1 stays.
    run(0.5f);  // half-way: offsets add to the pose the lid had
    EXPECT_NEAR(lidPos().x, 1.0f, 1e-5f);
    EXPECT_NEAR(lidPos().y, 0.5f, 1e-3f);
    EXPECT_NEAR(lidYaw(), 45.0f, 0.1f);
    run(2.0f);  // a clip that does not loop holds its last pose
    EXPECT_NEAR(lidPos().y, 1.0f, 1e-5f);
    EXPECT_NEAR(lidYaw(), 90.0f, 0.01f);
}

TEST_F(AnimatorTest, BoolsSwitchStatesAndLeavingAStateRestoresWhatItAnimated) {
    anim_->setTrigger("go");
    run(0.5f);
    EXPECT_FALSE(anim_->getBool("shut"));
    anim_->setBool("shut", true);
    EXPECT_TRUE(anim_->getBool("shut"));
    // "closed" has no tracks, so the lid gets back to x = 1 and yaw 0 just because leaving "open"
    // undoes what its tracks did.
    run(kDt);
    EXPECT_EQ(anim_->currentState(), "closed");
    EXPECT_EQ(lidPos(), vec3(1, 0, 0));
    EXPECT_NEAR(lidYaw(), 0.0f, 0.01f);
}

TEST_F(AnimatorTest, AFloatSwitchesStatesAndScalesTheLoopsSpeed) {
    EXPECT_FLOAT_EQ(anim_->getFloat("pace"), 0.25f);  // the default, before any frame
    // Above the 0.5 that "walk" asks for, and at the same time a playback speed of 1, so state
    // time and game time run alike: after 1 s the scale is at its middle key, 2.
    anim_->setFloat("pace", 1.0f);
    run(kDt);
    EXPECT_EQ(anim_->currentState(), "walk");
    run(1.0f);
    EXPECT_NEAR(anim_->stateTime(), 1.0f, 0.02f);
    EXPECT_NEAR(box_->transform().localScale().x, 2.0f, 0.03f);
    // 0.6 is not below 0.5, so the way back to "closed" does not open. One more second now adds
    // 0.6 to the state's clock: 1.0 + 0.6 = 1.6.
    anim_->setFloat("pace", 0.6f);  // still walking, slower
    run(1.0f);
    EXPECT_NEAR(anim_->stateTime(), 1.6f, 0.03f);
    anim_->setFloat("pace", 0.1f);
    run(kDt);
    EXPECT_EQ(anim_->currentState(), "closed");
    EXPECT_EQ(box_->transform().localScale(), vec3(1, 1, 1));
}

TEST_F(AnimatorTest, ATriggerNothingWaitsForIsConsumedHarmlessly) {
    anim_->setFloat("pace", 1.0f);
    // Enters "walk", whose exit to "late" needs both the trigger and the exit time.
    run(kDt);
    anim_->setTrigger("other");  // "walk -> late" waits for exit time 0.9: too early
    // The frame looks at the trigger, finds no transition that can take it and drops it. Were it
    // kept, the next two seconds would lead to "late".
    run(kDt);
    EXPECT_EQ(anim_->currentState(), "walk");
    run(2.0f);  // past the exit time, but the trigger was dropped
    EXPECT_EQ(anim_->currentState(), "walk");
    // By now "walk" is about 2.02 s old and in its second pass of a 2 s loop. The transition still
    // fires at once, so the exit time counts from entering the state and does not start over with
    // the loop.
    anim_->setTrigger("other");
    run(kDt);
    EXPECT_EQ(anim_->currentState(), "late");
}

TEST_F(AnimatorTest, DisabledItHoldsItsPoseAndClockAndKeepsItsTriggers) {
    anim_->setTrigger("go");
    run(0.3f);
    // From here the animator neither writes poses nor counts time, although the engine keeps
    // running frames.
    anim_->setEnabled(false);
    const vec3 held = lidPos();
    const float t = anim_->stateTime();
    lid_->transform().setLocalPosition({5, 5, 5});  // game code may move it meanwhile
    run(1.0f);
    EXPECT_EQ(lidPos(), vec3(5, 5, 5));
    EXPECT_FLOAT_EQ(anim_->stateTime(), t);
    lid_->transform().setLocalPosition(held);
    anim_->setEnabled(true);
    // The clock goes on from t: 12 frames add 0.2 s, and the second spent disabled is not caught
    // up.
    run(0.2f);
    EXPECT_NEAR(anim_->stateTime(), t + 0.2f, 0.02f);
}

TEST_F(AnimatorTest, PauseFreezesAnimation) {
    anim_->setTrigger("go");
    run(0.3f);
    const float t = anim_->stateTime();
    // The frames still run at full length; it is the scale of zero that leaves the animation no
    // time to advance.
    engine_.time().timeScale = 0;
    run(1.0f);
    EXPECT_FLOAT_EQ(anim_->stateTime(), t);
}

TEST_F(AnimatorTest, UnknownParametersAndAMissingControllerAreHarmless) {
    anim_->setTrigger("nope");
    anim_->resetTrigger("nope");
    anim_->setBool("nope", true);
    anim_->setFloat("nope", 3);
    // Had this been stored as 1, "pace" would be above 0.5 and the box would go to "walk". The
    // default 0.25 and the state "closed" below both show that it was not.
    anim_->setBool("pace", true);  // wrong kind: ignored
    EXPECT_FALSE(anim_->getBool("nope"));
    EXPECT_FLOAT_EQ(anim_->getFloat("nope"), 0.0f);
    EXPECT_FLOAT_EQ(anim_->getFloat("pace"), 0.25f);
    run(0.1f);
    EXPECT_EQ(anim_->currentState(), "closed");

    // A second animator on the same object, left without a controller. It accepts the calls,
    // reports an empty state name and, like the unknown names above, logs no warning.
    auto& bare = box_->addComponent<Animator>();
    bare.setTrigger("go");
    bare.setFloat("pace", 1);
    run(0.1f);
    EXPECT_EQ(bare.currentState(), "");
    EXPECT_TRUE(engine_.log().warnings().empty());
}

// Uses uneven frame times and a controller of its own, to follow when one state hands over to the
// next.
TEST(AnimatorMachine, AnyStateTransitionsDoNotRestartTheirStateAndExitTimesChain) {
    EngineConfig cfg;
    cfg.headless = true;
    Engine engine(cfg);
    engine.log().quiet = true;
    installAnimation(engine);
    std::string err;
    ASSERT_TRUE(engine.loadSceneFromJson("t", R"({"objects": []})", "t.json", err));
    auto c = AnimatorController::parse(json::parse(R"({
      "parameters": {"stop": "trigger"},
      "states": {"a": {"length": 1}, "b": {"length": 0.5}, "c": {"length": 2, "tracks": [
        {"path": "", "property": "colour", "keys": [[0, [1, 0, 0, 1]], [2, [0, 0, 1, 0]]]}]}},
      "entry": "a",
      "transitions": [{"from": "any", "to": "b", "when": [{"trigger": "stop"}]},
                      {"from": "b", "to": "c"}]})"),
                                       err);
    ASSERT_NE(c, nullptr) << err;
    GameObject& o = engine.scene().createObject("o");
    auto& spy = o.addComponent<ColourSpy>();
    auto& a = o.addComponent<Animator>();
    a.setController(c.get());
    a.setTrigger("stop");
    engine.frame(0.1f);
    EXPECT_EQ(a.currentState(), "b");
    // "any" includes "b" itself. If the transition could lead back into the current state, the
    // clock would return to 0 in each pass; instead it reaches 3 x 0.1 = 0.3 s.
    for (int i = 0; i < 3; ++i) {  // fired again every frame, as the monster's code does
        a.setTrigger("stop");
        engine.frame(0.1f);
    }
    EXPECT_EQ(a.currentState(), "b");
    EXPECT_NEAR(a.stateTime(), 0.3f, 1e-4f);
    // Takes "b" from 0.3 to 0.55 s, past its length of 0.5. A transition with neither conditions
    // nor an exit time waits for the end of its state. The last "stop" is already used up, or it
    // would pull "c" back to "b".
    engine.frame(0.25f);  // b ends: on to c without conditions
    EXPECT_EQ(a.currentState(), "c");
    engine.frame(0.3f);
    engine.frame(0.3f);
    engine.frame(0.3f);
    // "c" starts at 0, without the 0.05 s by which "b" ran over: 0.3 x 3 + 0.1 = 1.0 of 2 s, so
    // red and alpha have fallen from 1 to 0.5 and blue has risen to 0.5. A start at 0.05 would
    // give 0.475 for red, outside the tolerance.
    engine.frame(0.1f);  // 1 s into c: the colour is half-way
    EXPECT_NEAR(spy.last.r, 0.5f, 1e-3f);
    EXPECT_NEAR(spy.last.b, 0.5f, 1e-3f);
    EXPECT_NEAR(spy.last.a, 0.5f, 1e-3f);
}

TEST(AnimatorController, BrokenControllersAreRefusedWithTheReason) {
    struct Case {
        const char* text;
        // A part of the error text that must appear, so that a controller refused for some other
        // reason does not pass.
        const char* mentions;
    };
    const Case cases[] = {
        {R"({"parameters": {}})", "states"},
        {R"({"states": {"a": {}}, "entry": "b"})", "entry"},
        {R"({"parameters": {"x": "integer"}, "states": {"a": {}}})", "x"},
        {R"({"states": {"a": {}}, "transitions": [{"from": "a", "to": "zz"}]})", "zz"},
        {R"({"parameters": {"f": "float"}, "states": {"a": {}, "b": {}},
            "transitions": [{"to": "b", "when": [{"trigger": "f"}]}]})",
         "trigger parameter \"f\""},
        {R"({"states": {"a": {"tracks": [{"property": "size", "keys": [[0, [1, 1, 1]]]}]}}})",
         "size"},
        {R"({"states": {"a": {"tracks": [{"property": "scale",
            "keys": [[1, [1, 1, 1]], [0, [2, 2, 2]]]}]}}})",
         "time order"},
        {R"({"states": {"a": {"length": 0}}})", "length"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(AnimatorController::parse(json::parse(c.text), err), nullptr) << c.text;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.text << " -> " << err;
    }
}

// The game's controllers load, and have the parameters the game's code sets.
TEST(AnimatorController, TheGamesControllersHaveTheirParameters) {
    const std::pair<const char*, std::vector<const char*>> needed[] = {
        {"hands", {"animSpeed"}},      {"candy", {"ttrigger"}},
        {"chain", {"GoalT"}},          {"padlock", {"triggerAnimLock"}},
        {"lever", {"electroTrigger"}}, {"carStart", {"startCarTrigger"}},
        {"bridge", {"MostTrigger"}},   {"well", {"trig1", "trig2", "trig3"}},
        {"hanging", {"scvorTrigger"}}, {"monster", {"stop"}},
        {"playerDeath", {"DeathT"}},   {"loading", {"startanim"}},
        {"phoneMap", {"MapBool"}}};
    for (const auto& [name, params] : needed) {
        std::string err;
        auto c = loadController(kContent, name, err);
        ASSERT_NE(c, nullptr) << err;
        // A lookup gives a negative index for a name the controller lacks. This matters because
        // setting an unknown parameter is silently ignored, so a renamed one would go unnoticed in
        // the game.
        for (const char* p : params) EXPECT_GE(c->parameter(p), 0) << name << " lacks " << p;
    }
}

TEST(AnimatorController, TheCarDrivesOffWhenItsAnimatorIsEnabled) {
    EngineConfig cfg;
    cfg.contentDir = kContent;
    cfg.headless = true;
    Engine engine(cfg);
    engine.log().quiet = true;
    // Comes before the load, since the scene text below names the Animator component as a type to
    // be created.
    installAnimation(engine);
    std::string err;
    ASSERT_TRUE(engine.loadSceneFromJson("t", R"({"objects": [{"id": "car", "name": "Car",
        "rotation": [0, 90, 0], "components": [{"type": "Animator",
        "controller": "asset:anim/carStart"}]}]})",
                                         "t.json", err))
        << err;
    GameObject* car = engine.scene().findByName("Car");
    auto* a = car->getComponent<Animator>();
    a->setEnabled(false);  // as the scene keeps it until the chapter ends
    // One second disabled must leave the car at the origin, where the scene puts it by giving no
    // position.
    for (int i = 0; i < 60; ++i) engine.frame(kDt);
    EXPECT_NEAR(glm::length(car->transform().position()), 0.0f, 1e-4f);
    a->setEnabled(true);
    for (int i = 0; i < 60 * 7; ++i) engine.frame(kDt);
    const vec3 p = car->transform().position();
    EXPECT_GT(p.x, 20.0f);  // along its own forward, which faces +X
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace nw
