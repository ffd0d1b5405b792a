// The frame order and the timed sequences, seen through components that record their calls.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "engine/core/sequence.h"

namespace nw {
namespace {

using test::EngineTest;
using test::PhaseSystem;
using test::Recorder;
using test::trace;
using Calls = std::vector<std::string>;

// The text is taken by value because a coroutine keeps its parameters in its own frame. A
// reference could dangle by the time the wait ends and the text is used.
Sequence recordAfter(float seconds, std::string what) {
    co_await wait(seconds);
    trace().push_back(what);
}

Sequence recordEveryFrame(std::string what) {
    // The loop has no exit, so this sequence ends only when the sequencer drops it. That makes it
    // a good probe for the stopping rules below.
    for (;;) {
        co_await wait(0);
        trace().push_back(what);
    }
}

// The loading screen's count: fixed waits adding up to 2.8 s, then a scene load.
Sequence fakeLoading(Engine* engine, std::string scene) {
    // If each wait began counting at the frame that ended the one before, its overshoot would be
    // lost, up to a frame for each of the seven. The WaitSum test below rules that out.
    for (float w : {0.6f, 0.5f, 0.3f, 0.2f, 0.4f, 0.5f, 0.3f}) co_await wait(w);
    trace().push_back("loaded");
    engine->loadScene(scene);
}

using Frame = EngineTest;
using TimedSequence = EngineTest;

TEST_F(Frame, RunsFixedStepsThenPerFrameHooksThenSequencesThenSystems) {
    engine_.addSystem(std::make_unique<PhaseSystem>());
    Recorder& a = recorder(make("a"), "a");
    a.start(recordEveryFrame("seq"));
    // Creating and enabling the component has already been recorded, so the trace is emptied to
    // leave only the calls of the next frame.
    trace().clear();
    frame(0.02f);
    EXPECT_EQ(trace(), (Calls{"a:fixed", "system:fixed", "a:update", "seq", "system:late",
                              "system:render"}));
    trace().clear();
    engine_.renderEnabled = false;
    frame(0.01f);  // not enough for a fixed step, and no rendering
    EXPECT_EQ(trace(), (Calls{"a:update", "seq", "system:late"}));
}

struct FixedCase {
    float dt, timeScale;
    int frames, steps;
};
class FixedSteps : public EngineTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedSteps, RunEvery20MillisecondsOfScaledTime) {
    const FixedCase c = GetParam();
    recorder(make("a"), "a");
    engine_.time().timeScale = c.timeScale;
    // Whole steps are taken out of the accumulated scaled time, and what is left carries over to
    // the next frame.
    frames(c.frames, c.dt);
    EXPECT_EQ(countOf("a:fixed"), c.steps);
    EXPECT_EQ(countOf("a:update"), c.frames);
}

// Sixty frames of 1/60 s make one second, or 50 steps of 0.02 s; at half speed that takes 120
// frames. A frame of 1 s is cut to 1/3 s, which holds 16 whole steps. Three such frames give 50
// and not 48, because the remainders are kept.
INSTANTIATE_TEST_SUITE_P(Frame, FixedSteps,
                         ::testing::Values(FixedCase{1.0f / 60, 1, 60, 50},
                                           FixedCase{1.0f / 60, 0, 60, 0},
                                           FixedCase{1.0f / 60, 0.5f, 120, 50},
                                           FixedCase{0.02f, 1, 10, 10},
                                           // Frame time is capped at 1/3 s.
                                           FixedCase{1.0f, 1, 1, 16}, FixedCase{5.0f, 1, 3, 50}));

TEST_F(Frame, FrameTimeIsCappedAndScaled) {
    engine_.time().timeScale = 0.5f;
    frame(2.0f);
    // The cap comes before the scale: 2 s becomes 1/3 s and then 1/6 s. Scaling first would give 1
    // s, capped to 1/3 s.
    EXPECT_FLOAT_EQ(engine_.time().unscaledDeltaTime, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(engine_.time().deltaTime, 1.0f / 6.0f);
    engine_.time().timeScale = 0;
    const double before = engine_.time().time;
    frame();
    EXPECT_EQ(engine_.time().deltaTime, 0.0f);
    EXPECT_EQ(engine_.time().time, before);
}

TEST_F(TimedSequence, WaitZeroFromAPerFrameHookResumesNextFrameAfterItsHooks) {
    Recorder& a = recorder(make("a"), "a");
    recorder(make("b"), "b");
    bool started = false;
    a.onUpdate = [&](Recorder& r) {
        // The flag limits this to one start, since the hook runs again in each of the three
        // frames.
        if (!started) r.start(recordAfter(0, "seq"));
        started = true;
    };
    trace().clear();
    frames(3, 0.005f);  // short frames: no fixed steps in the trace
    // The sequence starts during the first frame's hooks but is not resumed later in that same
    // frame. It comes back in the second, after both components have updated.
    EXPECT_EQ(trace(), (Calls{"a:update", "b:update", "a:update", "b:update", "seq", "a:update",
                              "b:update"}));
}

TEST_F(TimedSequence, WaitZeroResumesWhilePausedButPositiveWaitsStandStill) {
    Recorder& a = recorder(make("a"), "a");
    engine_.time().timeScale = 0;
    a.start(recordAfter(0, "zero"));
    a.start(recordAfter(0.1f, "positive"));
    frame();
    EXPECT_EQ(countOf("zero"), 1);
    // At time scale 0 the scaled clock stands still, so even 100 more frames bring the 0.1 s wait
    // no closer to its end.
    frames(100);
    EXPECT_EQ(countOf("positive"), 0);
    engine_.time().timeScale = 1;
    frames(5);
    EXPECT_EQ(countOf("positive"), 0);
    frame();  // 6 frames of 1/60 s: 0.1 s
    EXPECT_EQ(countOf("positive"), 1);
}

TEST_F(TimedSequence, StopsForGoodWhenItsObjectIsDeactivated) {
    GameObject& parent = make("parent");
    GameObject& child = make("child", &parent.transform());
    Recorder& a = recorder(child, "a");
    a.start(recordAfter(0.05f, "first"));
    // One frame is about 0.017 s, so the 0.05 s wait is still pending when the parent is
    // deactivated.
    frame();
    parent.setActive(false);  // the child goes inactive with it
    frame();
    parent.setActive(true);
    a.start(recordAfter(0.05f, "second"));
    // Ten frames are long enough for both waits, so "first" is absent because it was stopped and
    // not because time ran out. Reactivating the parent does not bring it back.
    frames(10);
    EXPECT_EQ(countOf("first"), 0);
    EXPECT_EQ(countOf("second"), 1);
    EXPECT_EQ(engine_.sequencer().running(), 0u);
}

TEST_F(TimedSequence, NeverStartsOnAnInactiveObject) {
    GameObject& o = make("o");
    Recorder& a = recorder(o, "a");
    o.setActive(false);
    a.start(recordAfter(0, "ran"));
    frames(3);
    EXPECT_EQ(countOf("ran"), 0);
    EXPECT_EQ(engine_.sequencer().running(), 0u);
}

TEST_F(TimedSequence, StopsWhenItsObjectIsDestroyed) {
    GameObject& parent = make("parent");
    Recorder& a = recorder(make("child", &parent.transform()), "a");
    a.start(recordAfter(0.05f, "x"));
    a.start(recordEveryFrame("tick"));
    // The object is only marked here, which is why the next frame still runs its hooks and resumes
    // its sequence once.
    scene().destroy(parent);
    frame();  // the hooks still run this frame; the objects go at its end
    EXPECT_EQ(countOf("a:update"), 1);
    EXPECT_EQ(countOf("tick"), 1);
    frames(10);
    EXPECT_EQ(countOf("x"), 0);
    EXPECT_EQ(countOf("tick"), 1);
    EXPECT_EQ(engine_.sequencer().running(), 0u);
}

TEST_F(TimedSequence, EachStartRunsItsOwnCopy) {
    Recorder& a = recorder(make("a"), "a");
    a.start(recordAfter(0.1f, "x"));
    frames(3);
    a.start(recordAfter(0.1f, "x"));
    a.start(recordAfter(0.1f, "x"));
    // That makes seven frames for the first start, past its six, but only four for the later two.
    // Three more frames bring those to seven as well.
    frames(4);
    EXPECT_EQ(countOf("x"), 1);
    frames(3);
    EXPECT_EQ(countOf("x"), 3);
}

TEST_F(TimedSequence, SceneLoadEndsThemAll) {
    Recorder& a = recorder(make("a"), "a");
    a.start(recordAfter(0.1f, "x"));
    a.start(recordEveryFrame("tick"));
    loadOrFail(R"({"objects": [{"id": "b"}]})");
    frames(20);
    EXPECT_EQ(countOf("x"), 0);
    EXPECT_EQ(countOf("tick"), 0);
    EXPECT_EQ(engine_.sequencer().running(), 0u);
}

TEST_F(TimedSequence, StopsWhenItDeactivatesItsOwnObject) {
    GameObject& o = make("o");
    Recorder& a = recorder(o, "a");
    // The object is passed as a parameter and not captured. Parameters are copied into the
    // coroutine's frame, while captures live in the temporary lambda, which is gone before the
    // first resume.
    a.start([](GameObject* self) -> Sequence {
        co_await wait(0);
        trace().push_back("before");
        // The sequence is itself running when its object goes inactive. It gets as far as the next
        // wait and is not resumed from there.
        self->setActive(false);
        co_await wait(0);
        trace().push_back("after");
    }(&o));
    frames(4);
    EXPECT_EQ(countOf("before"), 1);
    EXPECT_EQ(countOf("after"), 0);
}

// Waits adding up to 2.8 s end on the first frame at or after 2.8 s, whatever the frame time.
class WaitSum : public EngineTest, public ::testing::WithParamInterface<float> {};

TEST_P(WaitSum, EndsOnTheFrameAtOrAfterTheSum) {
    const float dt = GetParam();
    test::TempDir dir;
    dir.write("next.json", R"({"objects": [{"id": "fresh"}]})");
    Recorder& a = recorder(make("a"), "a");
    frame(dt);
    const double started = engine_.time().time;
    a.start(fakeLoading(&engine_, (dir.path() / "next.json").string()));
    int n = 0;
    // The limit of 1000 only stops the loop if the sequence never finishes; the shortest frame
    // time needs 168 frames.
    while (countOf("loaded") == 0 && n < 1000) {
        frame(dt);
        ++n;
    }
    const double elapsed = engine_.time().time - started;
    EXPECT_GE(elapsed, 2.8 - 1e-5);
    // One frame too many fails here. At 1/60 s the sum is reached at frame 168, and frame 169
    // would lie a full frame beyond it. The 1e-5 allows for rounding in the float waits.
    EXPECT_LT(elapsed, 2.8 + dt - 1e-5) << "a frame late at dt " << dt;
    // The load happens at the end of that same frame and is recorded with its time.
    ASSERT_NE(scene().findById("fresh"), nullptr);
    EXPECT_NEAR(engine_.sceneHistory().back().at - started, elapsed, 1e-9);
}

// Three of these divide 2.8 s evenly (168, 84 and 40 frames), where rounding could cost an extra
// frame. The other two end between frames, as with 0.045 s, where frame 63 lands at 2.835 s.
INSTANTIATE_TEST_SUITE_P(TimedSequence, WaitSum,
                         ::testing::Values(1.0f / 60, 1.0f / 30, 0.03f, 0.045f, 0.07f));

// A one-frame toggle flag, as the game's pause does it with "escape".
class Toggle : public Component {
  public:
    // Changed only by the sequence, after the hooks of the following frame. The update that sees
    // the press therefore works with one value throughout.
    bool sitPC = false;
    void update() override {
        if (!engine().input().getKeyDown("escape")) return;
        if (!sitPC) {
            trace().push_back("on");
            engine().time().timeScale = 0;  // the pause stops the game
            // This relies on a wait of zero resuming at time scale 0. With a positive wait the
            // flag would never be set while the game is paused.
            start(set(true));
        } else {
            trace().push_back("off");
            engine().time().timeScale = 1;
            start(set(false));
        }
    }
    Sequence set(bool v) {
        co_await wait(0);
        sitPC = v;
    }
};

TEST_F(Frame, OneFrameToggleFlagNeverRunsBothActionsOnOnePress) {
    Toggle& t = make("pause").addComponent<Toggle>();
    // A press takes two frames, key down and then key up. The flag changes in the second, where
    // the key no longer counts as newly pressed.
    auto press = [&] {
        engine_.input().beginFrame();
        engine_.input().keyEvent("escape", true);
        engine_.frame(1.0f / 60);
        engine_.input().beginFrame();
        engine_.input().keyEvent("escape", false);
        engine_.frame(1.0f / 60);
    };
    press();
    EXPECT_EQ(trace(), (Calls{"on"}));
    EXPECT_TRUE(t.sitPC);
    frames(5);
    press();
    EXPECT_EQ(trace(), (Calls{"on", "off"}));
    EXPECT_FALSE(t.sitPC);
    EXPECT_EQ(engine_.time().timeScale, 1.0f);
}

// A sequence that runs while its component is disabled: disabling stops the hooks, not the
// sequences (only deactivation and destruction do).
TEST_F(TimedSequence, KeepsRunningWhileItsComponentIsDisabled) {
    Recorder& a = recorder(make("a"), "a");
    a.start(recordAfter(0.05f, "x"));
    a.setEnabled(false);
    // Five frames are about 0.083 s, enough for the 0.05 s wait.
    frames(5);
    EXPECT_EQ(countOf("x"), 1);
    EXPECT_EQ(countOf("a:update"), 0);
}

}  // namespace
}  // namespace nw
