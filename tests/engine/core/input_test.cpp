// Input, input scripts and the command line.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "engine/core/input.h"
#include "engine/core/input_script.h"
#include "engine/core/options.h"

namespace nw {
namespace {

using test::EngineTest;

// Down and up are edges that last until the next beginFrame, while held is a lasting state. Names
// are matched without regard to case, and "LSHIFT" stands for the same key as "left shift".
TEST(Input, KeysGoDownAreHeldAndGoUpOneFrameEach) {
    Input in;
    in.beginFrame();
    in.keyEvent("Left Shift", true);
    EXPECT_TRUE(in.getKeyDown("left shift"));
    EXPECT_TRUE(in.getKey("left shift"));
    in.beginFrame();
    in.keyEvent("left shift", true);  // key repeat: no second down
    EXPECT_FALSE(in.getKeyDown("left shift"));
    EXPECT_TRUE(in.getKey("left shift"));
    in.beginFrame();
    in.keyEvent("LSHIFT", false);
    EXPECT_TRUE(in.getKeyUp("left shift"));
    EXPECT_FALSE(in.getKey("left shift"));
    in.beginFrame();
    EXPECT_FALSE(in.getKeyUp("left shift"));
    // Down and up within one frame: both seen that frame.
    in.keyEvent("e", true);
    // The key ends up released, yet the down edge stays, so a tap shorter than a frame is not lost
    // to code that polls once per frame.
    in.keyEvent("e", false);
    EXPECT_TRUE(in.getKeyDown("e"));
    EXPECT_TRUE(in.getKeyUp("e"));
    EXPECT_FALSE(in.getKey("e"));
    EXPECT_FALSE(in.getKeyDown("never pressed"));
}

TEST(Input, AxesMoveAtThreePerSecondAndSnapOnReverse) {
    Input in;
    const float dt = 0.1f;
    // Advances the axes n times by 0.1 s and returns the horizontal value. At 3 per second each
    // update moves it by at most 0.3.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) in.updateAxes(dt);
        return in.getAxis("Horizontal");
    };
    in.keyEvent("d", true);
    EXPECT_NEAR(step(1), 0.3f, 1e-5f);
    EXPECT_NEAR(step(2), 0.9f, 1e-5f);
    EXPECT_NEAR(step(1), 1.0f, 1e-5f);  // clamped
    in.keyEvent("d", false);
    EXPECT_NEAR(step(1), 0.7f, 1e-5f);  // back toward 0 at 3 per second
    in.keyEvent("left", true);          // reversed: snaps to 0 and goes on from there
    // The axis stood at 0.7 to the right. It drops to 0 first and then moves by 0.3, giving -0.3;
    // without the snap it would still be at 0.4 on the old side.
    EXPECT_NEAR(step(1), -0.3f, 1e-5f);
    in.keyEvent("d", true);  // both: back to 0
    EXPECT_NEAR(step(1), 0.0f, 1e-5f);
    // Opposite keys held together aim for 0, and further updates must settle there and not swing
    // past it.
    EXPECT_NEAR(step(5), 0.0f, 1e-5f);
    in.keyEvent("w", true);
    in.updateAxes(dt);
    EXPECT_NEAR(in.getAxis("Vertical"), 0.3f, 1e-5f);
    // A name with no axis behind it reads as 0 and is not an error.
    EXPECT_EQ(in.getAxis("Jump"), 0.0f);
}

TEST(Input, TouchesBeginMoveAndEnd) {
    Input in;
    in.beginFrame();
    in.touchEvent(0, TouchPhase::Began, {100, 100});
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    in.beginFrame();
    // A new frame turns a finger that began into a resting one until another event arrives for it.
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    in.touchEvent(0, TouchPhase::Moved, {110, 90});
    in.touchEvent(0, TouchPhase::Moved, {120, 95});
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    // Moves within a frame add up: from (100, 100) to (120, 95) is (20, -5). Counting only the
    // last event would give (10, 5).
    EXPECT_EQ(in.touches()[0].deltaPosition, vec2(20, -5));
    in.beginFrame();
    EXPECT_EQ(in.touches()[0].deltaPosition, vec2(0, 0));
    in.touchEvent(0, TouchPhase::Ended, {120, 95});
    // An ended touch stays in the list for the rest of its frame, so code that polls can see it.
    // The next beginFrame removes it.
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    in.touchEvent(5, TouchPhase::Moved, {1, 1});  // unknown finger: ignored
    EXPECT_EQ(in.touchCount(), 0);
}

// A touch holds only one phase at a time, so an end that arrives in the frame of its beginning is
// kept back until the next one. Overwriting the phase would hide the beginning from the game.
TEST(Input, ATapWithinOneFrameIsSeenBeginningThenEnding) {
    Input in;
    in.beginFrame();
    in.touchEvent(1, TouchPhase::Began, {5, 5});
    in.touchEvent(1, TouchPhase::Ended, {5, 5});
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, MouseButtonsLikeKeys) {
    Input in;
    in.beginFrame();
    in.mouseButton(0, true);
    EXPECT_TRUE(in.getMouseButtonDown(0));
    in.beginFrame();
    EXPECT_FALSE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButton(0));
    // Releasing everything produces ordinary up edges, so code waiting for a release is not left
    // hanging. A button that was never touched simply reads as not held.
    in.releaseAll();
    EXPECT_TRUE(in.getMouseButtonUp(0));
    EXPECT_FALSE(in.getMouseButton(7));
}

// --- Input scripts ------------------------------------------------------------------------

struct BadScript {
    const char* text;
    // Counted from 1, with comments and blank lines included, so it matches what an editor shows.
    int line;
    const char* mention;
};

class InputScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(InputScriptErrors, NameTheLine) {
    const BadScript c = GetParam();
    std::vector<ScriptEvent> events;
    std::string err;
    EXPECT_FALSE(parseInputScript(c.text, "run.txt", events, err));
    EXPECT_NE(err.find("run.txt:" + std::to_string(c.line) + ":"), std::string::npos) << err;
    EXPECT_NE(err.find(c.mention), std::string::npos) << err;
}

// Some cases sit just past a limit: 86400.5 s is half a second over a day. 1e999 is too big for a
// double, so it is refused as a time and never reaches the day limit. Pad sticks accept -1 to 1
// but triggers only 0 to 1, which is why -0.5 is wrong for lefttrigger. The bad word "soon"
// follows a comment and a blank line to check that both are counted.
INSTANTIATE_TEST_SUITE_P(
    InputScript, InputScriptErrors,
    ::testing::Values(BadScript{"0 key e down\n1 jump\n", 2, "unknown verb \"jump\""},
                      BadScript{"# start\n\nsoon key e down\n", 3, "time"},
                      BadScript{"-1 key e down\n", 1, "time"},
                      BadScript{"0 key e pressed\n", 1, "\"down\" or \"up\""},
                      BadScript{"0 key down\n", 1, "key NAME"},
                      BadScript{"0 touch 0 down 1.5 0.5\n", 1, "from 0 to 1"},
                      BadScript{"0 touch 0 down -0.1 0.5\n", 1, "from 0 to 1"},
                      BadScript{"0 touch 0 tap 0.5 0.5\n", 1, "\"move\""},
                      BadScript{"0 touch x down 0.5 0.5\n", 1, "touch ID"},
                      BadScript{"0 joystick 0 2\n", 1, "-1 to 1"},
                      BadScript{"0 joystick 0\n", 1, "joystick X Y"},
                      BadScript{"0 press\n", 1, "press OBJECT-ID"}, BadScript{"1\n", 1, "verb"},
                      BadScript{"0 key e down\n1e9 key e up\n", 2, "up to a day"},
                      BadScript{"86400.5 key e up\n", 1, "up to a day"},
                      BadScript{"1e999 key e up\n", 1, "time"},
                      BadScript{"0 pad\n", 1, "pad added|removed"},
                      BadScript{"0 pad button z down\n", 1, "unknown pad button \"z\""},
                      BadScript{"0 pad button a held\n", 1, "\"down\" or \"up\""},
                      BadScript{"0 pad axis leftz 1\n", 1, "unknown pad axis"},
                      BadScript{"0 pad axis lefty -1.5\n", 1, "-1 to 1"},
                      BadScript{"0 pad axis lefttrigger -0.5\n", 1, "triggers from 0 to 1"}));

TEST_F(EngineTest, InputScriptPlaysIntoInputAtTheRightFrames) {
    const char* text =
        "# a short walk\n"
        "0.05 key w down   # start walking\n"
        "0.10 key left shift down\n"
        "0.10 touch 0 down 0.5 0.25\n"
        "0.2 touch 0 up 0.5 0.25\n"
        "0.2 key w up\n"
        "0.3 joystick 0.5 -1\n"
        "0.3 press exit\n";
    std::vector<ScriptEvent> events;
    std::string err;
    ASSERT_TRUE(parseInputScript(text, "walk.txt", events, err)) << err;
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[1].name, "left shift");
    EXPECT_EQ(events[1].line, 3);

    // Touch positions in a script are fractions of the screen. With 200 by 100 pixels, 0.5 and
    // 0.25 become the point 100,25 expected below.
    engine_.input().setScreenSize({200, 100});
    // Tells the player where a button is, in pixels, so that "press" can be played as a touch
    // there. An empty result means there is no such button to press.
    engine_.buttonCentre = [](const std::string& id) -> std::optional<vec2> {
        if (id == "exit") return vec2(10, 20);
        return std::nullopt;
    };
    ScriptPlayer player(events);
    struct Seen {
        int frame;
        std::string what;
    };
    std::vector<Seen> seen;
    Input& in = engine_.input();
    double now = 0;
    // Event times fall on multiples of 1/60 s: 0.05 s is frame 3, 0.1 s frame 6, 0.2 s frame 12
    // and 0.3 s frame 18. The clock is built by repeated addition, so small rounding errors must
    // not push an event into the next frame.
    for (int f = 1; f <= 30; ++f) {
        now += 1.0 / 60;
        in.beginFrame();
        // Has to come after beginFrame, which clears the edges of the frame before, and ahead of
        // the engine's frame, whose hooks read the input.
        player.apply(engine_, now);
        if (in.getKeyDown("w")) seen.push_back({f, "w down"});
        if (in.getKeyUp("w")) seen.push_back({f, "w up"});
        if (in.getKeyDown("left shift")) seen.push_back({f, "shift down"});
        for (const Touch& t : in.touches()) {
            if (t.phase == TouchPhase::Began)
                seen.push_back({f, "touch " + std::to_string(t.fingerId) + " at " +
                                       std::to_string(int(t.position.x)) + "," +
                                       std::to_string(int(t.position.y))});
            if (t.phase == TouchPhase::Ended)
                seen.push_back({f, "touch " + std::to_string(t.fingerId) + " up"});
        }
        if (in.joystickOverride && f == 18) seen.push_back({f, "joystick"});
        engine_.frame(1.0f / 60);
    }
    // Within a frame the order follows the checks in the loop above and not the script, so "w up"
    // precedes the touch although its line comes later. The press appears as finger 90, which
    // begins at the button's centre and ends one frame later.
    const std::vector<std::pair<int, std::string>> expected = {
        {3, "w down"},    {6, "shift down"},  {6, "touch 0 at 100,25"},
        {12, "w up"},     {12, "touch 0 up"}, {18, "touch 90 at 10,20"},
        {18, "joystick"}, {19, "touch 90 up"}};
    // Stops here if the counts differ, since the loop below indexes both lists together.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].frame, expected[i].first) << expected[i].second;
        EXPECT_EQ(seen[i].what, expected[i].second);
    }
    // The joystick value is a lasting override and not an edge: twelve frames after its event it
    // is still set.
    EXPECT_EQ(*in.joystickOverride, vec2(0.5f, -1));
    EXPECT_TRUE(player.finished());
}

TEST_F(EngineTest, PressOnAHiddenButtonIsIgnoredWithAWarning) {
    std::vector<ScriptEvent> events;
    std::string err;
    ASSERT_TRUE(parseInputScript("0 press hidden\n", "s.txt", events, err));
    ScriptPlayer player(events);
    engine_.input().beginFrame();
    // This test sets no buttonCentre, so the press finds no position. The run goes on without a
    // touch, and the warning gives the script line to look at.
    player.apply(engine_, 0);
    EXPECT_EQ(engine_.input().touchCount(), 0);
    ASSERT_EQ(engine_.log().warnings().size(), 1u);
    EXPECT_NE(engine_.log().warnings()[0].find("line 1"), std::string::npos);
}

// --- Gamepad ------------------------------------------------------------------------------

PadEvent padButton(PadButton b, bool down) {
    return PadEvent::ofButton(b, down);
}
PadEvent padAxis(PadAxis a, float v) {
    return PadEvent::ofAxis(a, v);
}

TEST(Gamepad, ButtonsHoldTheirKeysAlongsideTheKeyboard) {
    Input in;
    // The last argument says whether the binding also works while the interface has the pad; false
    // limits it to play, as the navigation test below shows.
    in.bindPadButton(PadButton::A, "e", false);
    in.bindPadButton(PadButton::RightShoulder, "left shift", false);
    // Binds the same key as the line above it, although the name is written with capitals. Key
    // names in bindings are matched as loosely as those in key events.
    in.bindPadTrigger(PadAxis::RightTrigger, "Left Shift", false);
    in.padEvent(PadEvent{PadEvent::Kind::Added});
    EXPECT_TRUE(in.padConnected());
    in.beginFrame();
    in.padEvent(padButton(PadButton::A, true));
    EXPECT_TRUE(in.getKeyDown("e"));
    EXPECT_TRUE(in.padButtonDown(PadButton::A));
    // The keyboard presses the same key: it stays held until both let go.
    in.beginFrame();
    in.keyEvent("e", true);
    // The pad already holds the key, so the keyboard's press joins it without a second down edge.
    // The up edge comes only when the last holder lets go, whichever device that is.
    EXPECT_FALSE(in.getKeyDown("e"));
    in.padEvent(padButton(PadButton::A, false));
    EXPECT_TRUE(in.getKey("e"));
    EXPECT_FALSE(in.getKeyUp("e"));
    in.keyEvent("e", false);
    EXPECT_TRUE(in.getKeyUp("e"));
    // Shoulder and trigger both run: the key goes up with the last of them.
    in.beginFrame();
    in.padEvent(padButton(PadButton::RightShoulder, true));
    in.padEvent(padAxis(PadAxis::RightTrigger, 0.9f));
    // The trigger at 0.9 still holds the key, so letting go of the shoulder changes nothing.
    in.padEvent(padButton(PadButton::RightShoulder, false));
    EXPECT_TRUE(in.getKey("left shift"));
    in.padEvent(padAxis(PadAxis::RightTrigger, 0.4f));  // under half way
    EXPECT_FALSE(in.getKey("left shift"));
}

TEST(Gamepad, WhileTheInterfaceNavigatesOnlyMenuBindingsPressKeys) {
    Input in;
    in.bindPadButton(PadButton::A, "e", false);
    in.bindPadButton(PadButton::B, "c", false);
    in.bindPadButton(PadButton::Start, "escape", true);
    in.padEvent(padButton(PadButton::B, true));  // held from play into the menu
    // Switching to navigation does not release keys that are already held: "c" stays down until
    // its button is let go.
    in.setPadNavigating(true);
    in.beginFrame();
    in.padEvent(padButton(PadButton::A, true));
    in.padEvent(padButton(PadButton::Start, true));
    // The key is blocked because its binding is for play only, while the button itself is still
    // reported. Start is bound for menus, so "escape" goes through.
    EXPECT_FALSE(in.getKey("e"));
    EXPECT_TRUE(in.padButtonDown(PadButton::A));  // the interface's to use
    EXPECT_TRUE(in.getKeyDown("escape"));
    in.padEvent(padButton(PadButton::B, false));
    EXPECT_TRUE(in.getKeyUp("c"));  // a release always gets through
    // Back in play, a press that began in the menu does not turn into a key halfway.
    in.setPadNavigating(false);
    in.beginFrame();
    EXPECT_FALSE(in.getKey("e"));
    in.padEvent(padButton(PadButton::A, false));
    // The button has been held since the menu, so it takes a release and a new press to make the
    // key go down. Both may happen within one frame.
    in.padEvent(padButton(PadButton::A, true));
    EXPECT_TRUE(in.getKeyDown("e"));
}

TEST(Gamepad, SticksHaveADeadZoneAndStillReachTheRim) {
    struct Case {
        vec2 raw, want;
    };
    // The results fit a dead zone of 0.2 on the stick's distance from the centre, with the rest
    // stretched to the full range. A pull of 0.6 gives (0.6 - 0.2) / (1 - 0.2) = 0.5, and (0.15,
    // 0.1) has a length of about 0.18, so it reads as zero. The corner (1, 1) is longer than 1 and
    // is cut back to the unit circle.
    const Case cases[] = {
        {{0.15f, 0.1f}, {0, 0}},  // resting drift reads as centred
        {{1, 0}, {1, 0}},
        {{0, -0.6f}, {0, -0.5f}},
        {{1, 1}, {std::sqrt(0.5f), std::sqrt(0.5f)}},  // the rim, whatever the direction
    };
    Input in;
    for (const Case& c : cases) {
        // Both axes are sent in each round, because a value left from the round before would
        // change the distance and with it the result.
        in.padEvent(padAxis(PadAxis::RightX, c.raw.x));
        in.padEvent(padAxis(PadAxis::RightY, c.raw.y));
        const vec2 v = in.padStick(false);
        EXPECT_NEAR(v.x, c.want.x, 1e-5f) << c.raw.x << "," << c.raw.y;
        EXPECT_NEAR(v.y, c.want.y, 1e-5f) << c.raw.x << "," << c.raw.y;
    }
    // True selects the left stick, which got no events here, so this also shows that the two
    // sticks are kept apart.
    EXPECT_EQ(in.padStick(true), vec2(0, 0));
    in.padEvent(padAxis(PadAxis::LeftTrigger, 7));
    // Values beyond the range are clamped on the way in, so 7 reads as a full pull.
    EXPECT_EQ(in.padAxis(PadAxis::LeftTrigger), 1);
}

TEST(Gamepad, PullingTheLastControllerOutLetsGoOfEverything) {
    Input in;
    in.bindPadButton(PadButton::A, "e", false);
    in.padEvent(PadEvent{PadEvent::Kind::Added});
    // Controllers are counted, and their buttons feed one shared state. The first removal
    // therefore leaves the key held, even though the pad that pressed it may be the one that went.
    in.padEvent(PadEvent{PadEvent::Kind::Added});
    in.padEvent(padButton(PadButton::A, true));
    in.padEvent(padAxis(PadAxis::LeftY, 1));
    in.beginFrame();
    in.padEvent(PadEvent{PadEvent::Kind::Removed});
    EXPECT_TRUE(in.padRemoved());
    EXPECT_TRUE(in.padConnected());  // one is left
    EXPECT_TRUE(in.getKey("e"));
    in.beginFrame();
    EXPECT_FALSE(in.padRemoved());  // seen for one frame
    in.padEvent(PadEvent{PadEvent::Kind::Removed});
    EXPECT_FALSE(in.padConnected());
    // No release event comes from a pad that is gone. The last removal has to make the up edges
    // and centre the sticks itself, or the key would stay held for good.
    EXPECT_TRUE(in.getKeyUp("e"));
    EXPECT_TRUE(in.padButtonUp(PadButton::A));
    EXPECT_EQ(in.padStick(true), vec2(0, 0));
    // Focus lost (releaseAll) forgets the pad's keys too: the next press is a fresh one.
    in.padEvent(padButton(PadButton::A, true));
    in.releaseAll();
    in.beginFrame();
    // No release was sent between the two presses. The new down edge appears only because
    // releaseAll also cleared the pad's own record of held buttons.
    in.padEvent(padButton(PadButton::A, true));
    EXPECT_TRUE(in.getKeyDown("e"));
}

TEST_F(EngineTest, PadLinesOfAScriptGoToTheFeedWhenOneIsSet) {
    std::vector<ScriptEvent> events;
    std::string err;
    ASSERT_TRUE(parseInputScript("0 pad added\n0 pad button dpdown down\n0 pad axis righty -0.25\n",
                                 "pad.txt", events, err))
        << err;
    ScriptPlayer direct(events);
    engine_.input().beginFrame();
    direct.apply(engine_, 0);
    EXPECT_TRUE(engine_.input().padConnected());
    EXPECT_TRUE(engine_.input().padButton(PadButton::DpadDown));
    // A single axis is reported as sent. The dead zone belongs to padStick, which would have
    // shrunk this value to about -0.06.
    EXPECT_EQ(engine_.input().padAxis(PadAxis::RightY), -0.25f);
    std::vector<PadEvent> fed;
    engine_.padFeed = [&](const PadEvent& e) { fed.push_back(e); };
    // A new player is needed because the first has already played its events. With a feed set, the
    // same lines arrive at the callback as three events in script order.
    ScriptPlayer fedPlayer(events);
    fedPlayer.apply(engine_, 0);
    ASSERT_EQ(fed.size(), 3u);
    EXPECT_EQ(fed[0].kind, PadEvent::Kind::Added);
    EXPECT_EQ(fed[1].button, PadButton::DpadDown);
    EXPECT_EQ(fed[2].axis, PadAxis::RightY);
}

// --- Options ------------------------------------------------------------------------------

TEST(Options, ReadsEveryOption) {
    Options o;
    std::string err;
    ASSERT_TRUE(parseOptions(
        {"--scene",    "test 2",   "--lang",     "ru",           "--data-dir", "/tmp/d",
         "--content",  "c",        "--headless", "--dt",         "0.02",       "--seconds",
         "3.5",        "--frames", "10",         "--input",      "in.txt",     "--autoplay",
         "--peaceful", "--seed",   "99",         "--screenshot", "s.png",      "--at",
         "2",          "--report", "r.json",     "--size",       "640x360"},
        o, err))
        << err;
    EXPECT_EQ(o.scene, "test 2");
    EXPECT_EQ(o.lang, "ru");
    // The seed has a separate flag, so a seed given on the command line can be told from the
    // default even when the numbers are equal.
    EXPECT_TRUE(o.headless && o.autoplay && o.peaceful && o.seedGiven);
    EXPECT_DOUBLE_EQ(o.dt, 0.02);
    // Seconds, frames and the screenshot time are optional values, dereferenced here because the
    // arguments above supply them.
    EXPECT_DOUBLE_EQ(*o.seconds, 3.5);
    EXPECT_EQ(*o.frames, 10);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_DOUBLE_EQ(*o.screenshotAt, 2);
    EXPECT_EQ(o.width, 640);
    Options d;
    // An empty argument list is valid and leaves the defaults in place: the scene "test 1" and a
    // step of 1/60 s.
    ASSERT_TRUE(parseOptions({}, d, err));
    EXPECT_EQ(d.scene, "test 1");
    EXPECT_DOUBLE_EQ(d.dt, 1.0 / 60);
}

TEST(Options, BadOptionsSayWhatIsWrong) {
    // Besides unknown names and missing values, the list covers values that parse but are not
    // allowed, such as a step of 0, half a frame or a negative seed. "10x10" has the right form
    // and is still refused. --at is a valid option that fails only because no --screenshot goes
    // with it.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--fly"}, "unknown option \"--fly\""},
        {{"--scene"}, "--scene needs a value"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "fast"}, "\"fast\""},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--frames", "2.5"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "x"}, "--seed"},
        {{"--at", "1"}, "--at goes with --screenshot"},
        {{"--size", "10x10"}, "--size"},
        {{"--size", "wide"}, "--size"},
        {{"--lang", ""}, "--lang"},
    };
    for (const auto& [args, mention] : cases) {
        Options o;
        std::string err;
        EXPECT_FALSE(parseOptions(args, o, err)) << args[0];
        EXPECT_NE(err.find(mention), std::string::npos) << err;
    }
}

TEST(Options, NormalizeLanguage) {
    // Region, encoding and modifier are cut off and the rest is put in lower case, so
    // "ru_RU.UTF-8" gives "ru" and "pl_PL@euro" gives "pl". An empty setting falls back to "en".
    // Other languages pass through unchanged and are not replaced by a related one.
    const std::pair<const char*, const char*> cases[] = {
        {"ru-RU", "ru"}, {"ru_RU.UTF-8", "ru"}, {"RU", "ru"},   {"", "en"},
        {"ja", "ja"},    {"pl_PL@euro", "pl"},  {"be-BY", "be"}};
    for (auto [in, out] : cases) EXPECT_EQ(normalizeLanguage(in), out) << in;
}

}  // namespace
}  // namespace nw
