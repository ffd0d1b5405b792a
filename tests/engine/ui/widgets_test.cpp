// Widgets on a canvas: taps on buttons, overlap, the joystick, several touches at once,
// scaling to other screens, the image's fill amount and the slider.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/input_script.h"
#include "ui_fixture.h"

namespace nw::test {
namespace {

using json = nlohmann::json;

// --- Buttons ----------------------------------------------------------------------------

class ButtonTap : public UiTest {
  protected:
    // GoogleTest runs this before each test of the fixture, and the hiding test calls it again for
    // every case, so it has to leave a complete scene each time. The button is centred in a
    // centred panel, which puts its middle at (960, 540) on the fixture's 1920 x 1080 screen. Its
    // onClick list names two handlers on the same object, so one tap can be seen to run the whole
    // list.
    void SetUp() override {
        load({{{"id", "game"}, {"components", {{{"type", "Counter"}}}}},
              canvasObject(),
              widget("panel", "canvas", {0, 0}, {800, 600}),
              widget("take", "panel", {0, 0}, {200, 200},
                     json::array({{{"type", "Image"}, {"sprite", "asset:sprite/button"}},
                                  {{"type", "Button"},
                                   {"onClick", {"#game:Counter.Tap", "#game:Counter.Other"}}}}))});
    }
    // Looks the component up on each call instead of keeping a reference, because loading the
    // scene again puts a new Counter behind the same id.
    Counter& counter() { return get<Counter>("game"); }
};

TEST_F(ButtonTap, TapOnAShownButtonCallsEachHandlerOnce) {
    tap(centreOf("take"));
    EXPECT_EQ(counter().taps, 1);
    EXPECT_EQ(counter().others, 1);
    // The mouse taps too, as pointer -1.
    const vec2 c = centreOf("take");
    // Move and press arrive in the same frame, so the press has to land at the position fed just
    // before it. The release comes in a later frame without a move and uses the position already
    // known.
    frame([&](Input& in) {
        in.mouseMove(c);
        in.mouseButton(0, true);
    });
    EXPECT_EQ(counter().taps, 1);  // a press alone is no tap
    frame([&](Input& in) { in.mouseButton(0, false); });
    EXPECT_EQ(counter().taps, 2);
}

TEST_F(ButtonTap, HiddenOrInactiveButtonIgnoresTheTap) {
    struct Case {
        const char* what;
        // Finds its object when it is called, not when the table is built, since every round below
        // works on a newly loaded scene.
        std::function<void(ButtonTap&)> hide;
    };
    const Case cases[] = {
        {"image disabled", [](ButtonTap& t) { t.get<Image>("take").setEnabled(false); }},
        {"object inactive", [](ButtonTap& t) { t.obj("take").setActive(false); }},
        {"parent inactive", [](ButtonTap& t) { t.obj("panel").setActive(false); }},
        {"canvas disabled", [](ButtonTap& t) { t.get<Canvas>("canvas").setEnabled(false); }},
        {"button disabled", [](ButtonTap& t) { t.get<Button>("take").setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SetUp();  // a fresh scene for each way of hiding
        // Read while the button is still shown, so that the tap goes to the place where it was,
        // whichever way it is then hidden.
        const vec2 at = centreOf("take");
        c.hide(*this);
        // No frame runs between the hiding and this press, so the press itself must already see
        // the new state; a target remembered from an earlier frame would still count a tap.
        tap(at);
        EXPECT_EQ(counter().taps, 0) << c.what;
        EXPECT_FALSE(engine.buttonCentre("take").has_value()) << c.what;
    }
}

TEST_F(ButtonTap, NotInteractableButtonSwallowsTheTapWithoutCalling) {
    // Unlike the cases above, the object stays active and its components enabled; only the answer
    // to a tap is switched off.
    get<Button>("take").setInteractable(false);
    tap(centreOf("take"));
    EXPECT_EQ(counter().taps, 0);
}

// A click needs press and release on the same button. The button reaches 100 pixels from its
// centre, so a finger moved by 400 ends 300 beyond the edge. The press is still ended by that
// release: pressed() goes back to false although no handler ran.
TEST_F(ButtonTap, ReleaseOutsideTheButtonIsNoTap) {
    const vec2 c = centreOf("take");
    touch(0, TouchPhase::Began, c);
    EXPECT_TRUE(get<Button>("take").pressed());
    touch(0, TouchPhase::Moved, c + vec2(400, 0));
    touch(0, TouchPhase::Ended, c + vec2(400, 0));
    EXPECT_EQ(counter().taps, 0);
    EXPECT_FALSE(get<Button>("take").pressed());
}

TEST_F(ButtonTap, InputScriptPressTapsTheButtonCentre) {
    std::vector<ScriptEvent> events;
    std::string err;
    ASSERT_TRUE(parseInputScript("0 press take\n0.1 press nothing\n", "t.txt", events, err)) << err;
    ScriptPlayer player(std::move(events));
    // Twelve frames cover 0 to 11/60 s, about 0.18 s, so both script lines fall due: the first at
    // frame 0, the second at frame 6, where i / 60 reaches 0.1. The player feeds the input between
    // beginFrame and the engine's frame, the same place where the fixture's frame() calls its
    // callback.
    for (int i = 0; i < 12; ++i) {
        engine.input().beginFrame();
        player.apply(engine, i / 60.0);
        engine.frame(1.0f / 60);
    }
    // Still one after the second line has fallen due: pressing a name that no button has taps
    // nothing.
    EXPECT_EQ(counter().taps, 1);
    EXPECT_EQ(engine.buttonCentre("take"), std::optional<vec2>(vec2(960, 540)));
    EXPECT_FALSE(engine.buttonCentre("nothing").has_value());
}

TEST_F(UiTest, OverlappingWidgetsResolveToTheTopOne) {
    // The counters tell the buttons apart. On "game", Tap is the child and Other is "over"; on
    // "low", Other is the front canvas's button, while Tap is shared by "under" and "behind-btn",
    // the two that must stay covered. "behind" is listed last but has the lowest sort order, so
    // the order in the file cannot be what decides between canvases.
    load({{{"id", "game"}, {"components", {{{"type", "Counter"}}}}},
          {{"id", "low"}, {"components", {{{"type", "Counter"}}}}},
          canvasObject("back", 0),
          widget("under", "back", {0, 0}, {400, 400}, button("#low:Counter.Tap")),
          // Later sibling draws over the earlier one; its child over both.
          widget("over", "back", {0, 0}, {400, 400}, button("#game:Counter.Other")),
          widget("child", "over", {0, 0}, {100, 100}, button("#game:Counter.Tap")),
          // A canvas with a higher sort order is on top of a lower one whatever the order.
          canvasObject("front", 5),
          widget("front-btn", "front", {300, 0}, {200, 200}, button("#low:Counter.Other")),
          canvasObject("behind", -1),
          widget("behind-btn", "behind", {300, 0}, {200, 200}, button("#low:Counter.Tap"))});
    Counter& game = get<Counter>("game");
    Counter& low = get<Counter>("low");
    tap(centreOf("child"));
    EXPECT_EQ(game.taps, 1);
    EXPECT_EQ(game.others, 0);
    // An offset of 150 each way is inside "over", which reaches 200 from the centre, but outside
    // the child, which reaches 50. It also misses the front button, which begins 200 to the right.
    tap(centreOf("over") + vec2(150, 150));
    EXPECT_EQ(game.others, 1);
    EXPECT_EQ(low.taps, 0);
    // Hiding the top button lets the tap through to the one under it.
    get<Image>("over").setEnabled(false);
    // The centre can still be asked for: only the Image is disabled, while the object and its
    // RectTransform stay as they were.
    tap(centreOf("over") + vec2(150, 150));
    EXPECT_EQ(low.taps, 1);
    tap(centreOf("front-btn"));
    EXPECT_EQ(low.others, 1);
    // Unchanged since the tap on "under", so "behind-btn", which has exactly the same rectangle as
    // the front button, was not reached.
    EXPECT_EQ(low.taps, 1);
}

TEST_F(UiTest, RaycastImageBlocksWhatIsBehindAndPlainImageDoesNot) {
    load({{{"id", "game"}, {"components", {{{"type", "Counter"}}}}},
          canvasObject(),
          widget("btn", "canvas", {0, 0}, {200, 200}, button("#game:Counter.Tap")),
          widget("fade", "canvas", {0, 0}, {1920, 1080},
                 json::array({{{"type", "Image"}, {"color", {0, 0, 0, 0}}}}))});
    tap(centreOf("btn"));
    EXPECT_EQ(get<Counter>("game").taps, 1);
    // The image has alpha 0 and shows nothing before or after this. Catching depends on the flag
    // and not on what can be seen, so an invisible sheet can shut off everything behind it.
    get<Image>("fade").setRaycastTarget(true);
    tap(centreOf("btn"));
    EXPECT_EQ(get<Counter>("game").taps, 1);
}

// --- Joystick ---------------------------------------------------------------------------

class Joystick : public UiTest {
  protected:
    // The stick stands near the bottom-left corner; the look area is the right half of the screen,
    // on a canvas above it. At 1920 x 1080 a reference pixel is one screen pixel, so a push of
    // 100, the range, is full deflection. The knob lies over the ring's middle, but its plain
    // image catches nothing and a press there reaches the stick. The look area has no button, so
    // its image needs raycastTarget for PointerLog to get events.
    void SetUp() override {
        load({canvasObject(),
              {{"id", "stick"},
               {"name", "stick"},
               {"tag", "MobileJoystick"},
               {"parent", "#canvas"},
               {"position", {300, 300, 0}},
               {"components",
                {{{"type", "RectTransform"},
                  {"anchorMin", {0, 0}},
                  {"anchorMax", {0, 0}},
                  {"sizeDelta", {300, 300}}},
                 {{"type", "Image"}, {"sprite", "asset:sprite/ring"}},
                 {{"type", "VirtualJoystick"}, {"knob", "#knob"}, {"range", 100}}}}},
              widget("knob", "stick", {0, 0}, {120, 120},
                     json::array({{{"type", "Image"}, {"sprite", "asset:sprite/knob"}}})),
              canvasObject("other", 1),
              {{"id", "look"},
               {"parent", "#other"},
               {"components",
                {{{"type", "RectTransform"},
                  {"anchorMin", {0.5, 0}},
                  {"anchorMax", {1, 1}},
                  {"sizeDelta", {0, 0}}},
                 {{"type", "Image"}, {"color", {1, 1, 1, 0}}, {"raycastTarget", true}},
                 {{"type", "PointerLog"}}}}}});
    }
    VirtualJoystick& stick() { return get<VirtualJoystick>("stick"); }
};

TEST_F(Joystick, DeflectionsGiveValuesSnappedPerAxis) {
    struct Case {
        vec2 push;  // reference pixels from the centre
        bool snapX, snapY;
        float h, v;
    };
    // A push of (300, 300) is about 424 long and is shortened to the range of 100, leaving about
    // 70.7 on each axis, or 0.707 of the range. Clamping each axis alone would give (1, 1).
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 0}, false, false, 0, 0},
        {{50, 0}, false, false, 0.5f, 0},  // exactly half way
        {{-100, 0}, false, false, -1, 0},
        {{0, 250}, false, false, 0, 1},    // past the range: clamped to the rim
        {{300, 300}, false, false, d, d},  // diagonal clamps by length, not per axis
        {{30, -20}, true, false, 1, -0.2f},
        {{30, -20}, true, true, 1, -1},
        {{0, -20}, true, true, 0, -1},  // a zero axis stays zero when snapped
        {{-5, 0}, true, true, -1, 0},
    };
    // One stick serves all the cases, so both snap flags are set every round and nothing carries
    // over. Snapping keeps only the sign: with snapX alone, (30, -20) gives 1 and -0.2. Even (-5,
    // 0), a twentieth of the range, snaps to -1, so a finger has no dead zone here.
    for (const Case& c : cases) {
        stick().snapX = c.snapX;
        stick().snapY = c.snapY;
        const vec2 centre = centreOf("stick");
        touch(3, TouchPhase::Began, centre);
        touch(3, TouchPhase::Moved, centre + c.push);
        EXPECT_NEAR(stick().horizontal(), c.h, 1e-4f) << c.push.x << "," << c.push.y;
        EXPECT_NEAR(stick().vertical(), c.v, 1e-4f) << c.push.x << "," << c.push.y;
        touch(3, TouchPhase::Ended, centre + c.push);
        // Compared exactly, without a tolerance: release sets the value to zero and does not
        // merely bring it near, which matters because a snapped axis would turn any small
        // remainder into a full 1 or -1.
        EXPECT_EQ(stick().horizontal(), 0);
        EXPECT_EQ(stick().vertical(), 0);
    }
}

TEST_F(Joystick, KnobFollowsTheFingerAndRecentresOnRelease) {
    const vec2 centre = centreOf("stick");
    touch(0, TouchPhase::Began, centre);
    touch(0, TouchPhase::Moved, centre + vec2(0, 400));
    // The finger is 400 up, but the knob stops at the range of 100. Its local position is relative
    // to the ring, which is why the ring's own place on the screen does not appear in it.
    EXPECT_EQ(obj("knob").transform().localPosition(), vec3(0, 100, 0));
    // Dragging outside the ring keeps the stick: the release goes where the press went.
    touch(0, TouchPhase::Moved, centre + vec2(-60, 0));
    EXPECT_NEAR(stick().horizontal(), -0.6f, 1e-4f);
    touch(0, TouchPhase::Ended, centre + vec2(-60, 0));
    EXPECT_EQ(obj("knob").transform().localPosition(), vec3(0, 0, 0));
    // The pause puts the knob back at (1, 0, 0): that moves nothing.
    obj("knob").transform().setLocalPosition({1, 0, 0});
    frame();
    // The value comes from the pointer and is not read back from the knob's position; otherwise
    // this knob, 1 of 100 off centre, would read 0.01, and a full 1 with snapX on.
    EXPECT_EQ(stick().horizontal(), 0);
}

TEST_F(Joystick, WorksByDraggingWithTheMouse) {
    const vec2 centre = centreOf("stick");
    frame([&](Input& in) {
        in.mouseMove(centre);
        in.mouseButton(0, true);
    });
    // Only a move is fed: the button pressed in the frame before still counts as held. Eighty
    // pixels down of a range of 100 gives -0.8, since y grows upwards.
    frame([&](Input& in) { in.mouseMove(centre + vec2(0, -80)); });
    EXPECT_NEAR(stick().vertical(), -0.8f, 1e-4f);
    frame([&](Input& in) { in.mouseButton(0, false); });
    EXPECT_EQ(stick().vertical(), 0);
}

TEST_F(Joystick, ScriptedValueReplacesTheStickAndStillSnaps) {
    // No frame is run in this test, so the override is looked at whenever a value is read. It is
    // left at full precision on an axis that does not snap and reduced to its sign on one that
    // does.
    engine.input().joystickOverride = vec2(0.3f, -0.7f);
    EXPECT_NEAR(stick().horizontal(), 0.3f, 1e-6f);
    stick().snapY = true;
    EXPECT_EQ(stick().vertical(), -1);
    // Twice the full deflection, with snapY still on from above, reads as 1; the zero axis stays
    // 0.
    engine.input().joystickOverride = vec2(0, 2);
    EXPECT_EQ(stick().horizontal(), 0);
    EXPECT_EQ(stick().vertical(), 1);
}

TEST_F(Joystick, AGamepadsLeftStickMovesItUnlessAFingerOrAScreenHasIt) {
    Input& in = engine.input();
    in.padEvent(PadEvent::ofAxis(PadAxis::LeftY, -0.15f));  // inside the dead zone
    EXPECT_EQ(stick().vertical(), 0);
    // The vertical axis is put back to zero so that only the horizontal push is left. That push of
    // 1 is never taken back below, so each later zero shows that the pad is being ignored, not
    // that it is at rest.
    in.padEvent(PadEvent::ofAxis(PadAxis::LeftY, 0));
    in.padEvent(PadEvent::ofAxis(PadAxis::LeftX, 1));
    EXPECT_EQ(stick().horizontal(), 1);
    const vec2 centre = centreOf("stick");
    // The press alone deflects the stick: the value is measured from the stick's centre, not from
    // where the finger came down. Here -50 of 100 gives -0.5 and wins over the pad, still held at
    // 1.
    touch(0, TouchPhase::Began, centre + vec2(-50, 0));
    EXPECT_NEAR(stick().horizontal(), -0.5f, 1e-4f);
    touch(0, TouchPhase::Ended, centre);
    in.setPadNavigating(true);  // a menu moves its focus with the stick instead
    EXPECT_EQ(stick().horizontal(), 0);
    in.setPadNavigating(false);
    obj("stick").setActive(false);
    EXPECT_EQ(stick().horizontal(), 0);
}

TEST_F(Joystick, DeactivatedStickLetsGoAndReadsZero) {
    const vec2 centre = centreOf("stick");
    touch(0, TouchPhase::Began, centre + vec2(60, 0));
    EXPECT_GT(stick().horizontal(), 0);
    obj("stick").setActive(false);
    EXPECT_EQ(stick().horizontal(), 0);
    // No frame passes while the stick is inactive, so the press has to be dropped by the
    // deactivation itself. Had it been kept, the move below would read 0.9.
    obj("stick").setActive(true);
    touch(0, TouchPhase::Moved, centre + vec2(90, 0));
    EXPECT_EQ(stick().horizontal(), 0);  // the old press does not come back
}

TEST_F(Joystick, TwoTouchesDriveTheStickAndTheLookAreaIndependently) {
    const vec2 centre = centreOf("stick");
    const vec2 lookAt(1500, 500);
    PointerLog& look = get<PointerLog>("look");
    // Both fingers come down in the same frame and must go to different widgets. Each keeps its
    // own target by touch id, which PointerLog sees as pointerId.
    frame([&](Input& in) {
        in.touchEvent(0, TouchPhase::Began, centre);
        in.touchEvent(1, TouchPhase::Began, lookAt);
    });
    ASSERT_EQ(look.downs.size(), 1u);
    EXPECT_EQ(look.downs[0].pointerId, 1);
    EXPECT_EQ(look.downs[0].position, lookAt);
    frame([&](Input& in) {
        in.touchEvent(0, TouchPhase::Moved, centre + vec2(100, 0));
        in.touchEvent(1, TouchPhase::Moved, lookAt + vec2(-40, 30));
    });
    EXPECT_NEAR(stick().horizontal(), 1, 1e-4f);
    // The look finger lifts while the stick is held; then the stick, over the look area.
    touch(1, TouchPhase::Ended, lookAt + vec2(-40, 30));
    ASSERT_EQ(look.ups.size(), 1u);
    EXPECT_EQ(look.ups[0].pointerId, 1);
    EXPECT_NEAR(stick().horizontal(), 1, 1e-4f);
    // This finger belongs to the stick and is now over the look area, which lies on a higher
    // canvas. Its release must still go to the stick, so the look area's counts stay at one and
    // the stick returns to zero.
    touch(0, TouchPhase::Moved, vec2(1400, 300));
    touch(0, TouchPhase::Ended, vec2(1400, 300));
    EXPECT_EQ(look.ups.size(), 1u);
    EXPECT_EQ(look.downs.size(), 1u);
    EXPECT_EQ(stick().horizontal(), 0);
}

// --- Layout -----------------------------------------------------------------------------

TEST_F(UiTest, CornerAnchoredButtonStaysInItsCornerOnEveryScreen) {
    // Each widget's pivot is the corner it is anchored to, so its position is the gap to that
    // corner and its size grows away from it.
    load({canvasObject(),
          widget("pause", "canvas", {-40, -40}, {160, 160}, json::array(), {1, 1}, {1, 1}),
          widget("run", "canvas", {40, 40}, {200, 200}, json::array(), {0, 0}, {0, 0})});
    // Matched by height from 4:3 to the widest; narrower (upright) screens keep 1440 wide.
    struct Case {
        vec2 screen;
        float s;  // screen pixels per reference pixel
    };
    // The scale is the smaller of height / 1080 and width / 1440. For 720 x 1280 the height would
    // give 1.19 and leave a canvas only about 608 wide, so the width decides: 720 / 1440 = 0.5.
    // 1024 x 768 is 4:3, where both come to the same 0.711.
    for (const auto& [screen, s] :
         {Case{{1920, 1080}, 1}, Case{{1280, 720}, 720 / 1080.0f}, Case{{2400, 1080}, 1},
          Case{{1024, 768}, 768 / 1080.0f}, Case{{720, 1280}, 0.5f}, Case{{1080, 1080}, 0.75f}}) {
        setScreen(screen.x, screen.y);
        frame();
        const auto pause = ui->screenRect(obj("pause"));
        const auto run = ui->screenRect(obj("run"));
        ASSERT_TRUE(pause && run);
        // On the 720 x 1280 screen, for example, the gap of 40 becomes 20 and the size of 160
        // becomes 80, so the right edge is at 700 and the top at 1260.
        EXPECT_NEAR(pause->max.x, screen.x - 40 * s, 1e-3f) << screen.x;
        EXPECT_NEAR(pause->max.y, screen.y - 40 * s, 1e-3f) << screen.x;
        EXPECT_NEAR(pause->size().x, 160 * s, 1e-3f) << screen.x;
        EXPECT_NEAR(run->min.x, 40 * s, 1e-3f) << screen.x;
        EXPECT_NEAR(run->min.y, 40 * s, 1e-3f) << screen.x;
        // The layout pass and the on-demand rectangle agree.
        const auto list = ui->widgets();
        const auto it = std::find_if(list.begin(), list.end(),
                                     [](const WidgetInfo& w) { return w.id == "pause"; });
        ASSERT_NE(it, list.end());
        EXPECT_EQ(it->rect, *pause);
    }
}

TEST_F(UiTest, StretchedRectanglesFollowAnchorsAndScale) {
    load({canvasObject(),
          {{"id", "bar"},
           {"parent", "#canvas"},
           {"position", {0, 10, 0}},
           {"scale", {0.5, 1, 1}},
           {"components",
            {{{"type", "RectTransform"},
              {"anchorMin", {0.25, 0}},
              {"anchorMax", {0.75, 0}},
              {"pivot", {0.5, 0}},
              {"sizeDelta", {-20, 40}}}}}},
          widget("inner", "bar", {0, 0}, {10, 10}, json::array(), {0, 0}, {0, 0})});
    setScreen(1280, 720);  // reference canvas 1920 x 1080
    const auto bar = ui->screenRect(obj("bar"));
    ASSERT_TRUE(bar);
    const float s = 720.0f / 1080;
    // Anchored width 960 - 20 = 940, halved by the scale about the pivot at x = 960.
    EXPECT_NEAR(bar->min.x, (960 - 235) * s, 1e-3f);
    EXPECT_NEAR(bar->max.x, (960 + 235) * s, 1e-3f);
    // Both vertical anchors are 0, so sizeDelta's 40 is the whole height, and with the pivot at
    // the bottom it grows upwards from 10. The vertical scale of 1 leaves it alone.
    EXPECT_NEAR(bar->min.y, 10 * s, 1e-3f);
    EXPECT_NEAR(bar->max.y, 50 * s, 1e-3f);
    // A child's anchors refer to the parent's rectangle after its scale: "inner" begins at the
    // shrunken bar's left edge, 725, and not at the unscaled 490.
    EXPECT_NEAR(ui->screenRect(obj("inner"))->min.x, bar->min.x, 1e-3f);
}

TEST_F(UiTest, WidgetListingGivesDrawOrderAndWhatCatches) {
    load({{{"id", "game"}, {"components", {{{"type", "Counter"}}}}},
          canvasObject(),
          widget("a", "canvas", {0, 0}, {100, 100}, button("#game:Counter.Tap")),
          widget("b", "a", {0, 0}, {50, 50}, json::array({{{"type", "Text"}, {"text", "Hi"}}}))});
    get<Image>("a").setEnabled(false);
    frame();
    const auto list = ui->widgets();
    // "game" has neither a canvas nor a RectTransform and is not listed. "a" stays in the list
    // with its disabled Image among its kinds; only the visible and catches flags change.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kinds, "Canvas");
    EXPECT_EQ(list[1].id, "a");
    EXPECT_EQ(list[1].kinds, "RectTransform Image Button");
    EXPECT_FALSE(list[1].visible);
    EXPECT_FALSE(list[1].catches);
    EXPECT_EQ(list[2].depth, 2);
    EXPECT_FALSE(list[2].catches);
    // Four spaces for depth 2: the text indents each level by two.
    EXPECT_NE(ui->describeWidgets().find("    b #b [RectTransform Text]"), std::string::npos)
        << ui->describeWidgets();
}

// The layout is kept from frame to frame while the hierarchy stays as it is; every edit a
// game makes between frames must still show in the next frame's layout.
TEST_F(UiTest, TheLayoutFollowsEveryEditBetweenFrames) {
    load({canvasObject("back", 0), canvasObject("front", 1),
          widget("a", "back", {0, 0}, {400, 300}, json::array({{{"type", "Image"}}})),
          widget("b", "a", {10, 20}, {100, 100}, json::array({{{"type", "Image"}}})),
          widget("c", "b", {5, 5}, {20, 20}), widget("d", "front", {-300, 0}, {50, 50})});
    GameObject* made = nullptr;
    // The edits add up on one scene, so the rows depend on their order. "c" moves under "d" before
    // "b" is destroyed and so outlives it, and when the front canvas is switched off, "d" and "c"
    // go with it. A row put in, taken out or moved changes what the rows after it must expect.
    const struct {
        const char* what;
        std::function<void()> edit;
        const char* order;  // ids in draw order, then what catches
    } cases[] = {
        {"nothing", [] {}, "back a b c front d"},
        {"moved",
         [&] {
             obj("b").transform().setLocalPosition({-50, 7, 0});
         },
         "back a b c front d"},
        {"scaled",
         [&] {
             obj("a").transform().setLocalScale({2, 0.5f, 1});
         },
         "back a b c front d"},
        {"resized",
         [&] {
             get<RectTransform>("a").sizeDelta = {10, 900};
         },
         "back a b c front d"},
        {"anchored",
         [&] {
             auto& rt = get<RectTransform>("b");
             // These members are assigned directly, with no setter call that could announce the
             // change, so a kept layout has to notice the new values by itself. The same goes for
             // sizeDelta, referenceResolution and sortOrder in the other rows.
             rt.anchorMin = {0, 0}, rt.anchorMax = {1, 0.5f}, rt.pivot = {0, 1};
         },
         "back a b c front d"},
        {"reference",
         [&] {
             get<Canvas>("back").referenceResolution = {800, 600};
         },
         "back a b c front d"},
        {"screen", [&] { setScreen(1280, 720); }, "back a b c front d"},
        {"catches", [&] { get<Image>("b").setRaycastTarget(true); }, "back a b c front d | b"},
        {"hidden", [&] { get<Image>("b").setEnabled(false); }, "back a b c front d"},
        {"deactivated", [&] { obj("b").setActive(false); }, "back a front d"},
        {"activated", [&] { obj("b").setActive(true); }, "back a b c front d"},
        {"reparented", [&] { obj("c").transform().setParent(&obj("d").transform(), false); },
         "back a b front d c"},
        {"sorted", [&] { get<Canvas>("front").sortOrder = -1; }, "front d c back a b"},
        {"made",
         [&] {
             made = &engine.scene().createObject("e", &obj("a").transform());
             made->addComponent<RectTransform>().sizeDelta = {30, 30};
         },
         "front d c back a b e"},
        {"destroyed", [&] { engine.scene().destroy(obj("b")); }, "front d c back a e"},
        {"canvas off", [&] { get<Canvas>("front").setEnabled(false); }, "back a e"},
    };
    for (const auto& k : cases) {
        k.edit();
        frame();
        ui->layout();  // as the next frame begins: after the frame's end freed what went
        std::string order, catches;
        for (const WidgetInfo& w : ui->widgets()) {
            // The object made in the table is recognised by its pointer and given a short name
            // here. Until that row has run, "made" is null and matches no widget.
            const std::string id = w.object == made ? "e" : w.id;
            order += (order.empty() ? "" : " ") + id;
            if (w.catches) catches += " " + id;
            // The kept layout agrees with a rectangle worked out from scratch, and so does
            // what every element of the object was told.
            const auto fresh = ui->screenRect(*w.object);
            ASSERT_TRUE(fresh) << k.what << ": " << id;
            EXPECT_EQ(w.rect, *fresh) << k.what << ": " << id;
            for (const auto& c : w.object->components()) {
                // Components that are not interface elements hold no rectangle and are passed
                // over.
                if (const auto* e = dynamic_cast<const UiElement*>(c.get())) {
                    EXPECT_EQ(e->screenRect(), *fresh) << k.what << ": " << id;
                }
            }
        }
        if (!catches.empty()) order += " |" + catches;
        EXPECT_EQ(order, k.order) << k.what;
    }
}

// --- Image and slider -------------------------------------------------------------------

TEST_F(UiTest, FillAmountStaysWithinZeroAndOne) {
    load({canvasObject(),
          widget("bar", "canvas", {0, 0}, {100, 10},
                 json::array(
                     {{{"type", "Image"}, {"fillAmount", 1.7}, {"fillMethod", "horizontal"}}}))});
    Image& img = get<Image>("bar");
    EXPECT_EQ(img.fillAmount(), 1.0f);  // as authored, read through the clamp
    // Reading gives the clamped 1, so this stores 0.75; counting down from the authored 1.7 would
    // give 1.45 and still show a full bar.
    img.setFillAmount(img.fillAmount() - 0.25f);
    EXPECT_EQ(img.fillAmount(), 0.75f);
    img.setFillAmount(0.99f + 0.07f);
    EXPECT_EQ(img.fillAmount(), 1.0f);  // exactly full, so a run may start
    img.setFillAmount(-0.1f);
    EXPECT_EQ(img.fillAmount(), 0.0f);
    // Every ordered comparison with NaN is false, so a clamp made only of "less than" and "greater
    // than" tests would let it through; it has to end up as empty.
    img.setFillAmount(std::nanf(""));
    EXPECT_EQ(img.fillAmount(), 0.0f);
}

TEST_F(UiTest, SliderFollowsTheDragWithinItsRange) {
    load({{{"id", "game"}, {"components", {{{"type", "Counter"}}}}},
          canvasObject(),
          widget("speed", "canvas", {0, 0}, {1000, 80},
                 json::array({{{"type", "Slider"},
                               {"minValue", 1},
                               {"maxValue", 11},
                               {"value", 5},
                               {"wholeNumbers", true},
                               {"onValueChanged", "#game:Counter.Tap"}}}))});
    Slider& s = get<Slider>("speed");
    const auto r = *ui->screenRect(obj("speed"));
    // The usable track stops half the height short of each end: of 1000 pixels, 40 are left out on
    // both sides and 920 remain. xAt turns a fraction of that track into a screen position.
    const float inset = r.size().y * 0.5f;
    const auto xAt = [&](float t) { return r.min.x + inset + t * (r.size().x - 2 * inset); };
    touch(0, TouchPhase::Began, vec2(xAt(0.5f), r.centre().y));
    EXPECT_EQ(s.value(), 6);
    touch(0, TouchPhase::Moved, vec2(xAt(0.93f), r.centre().y + 300));  // off the track vertically
    // 0.93 of the way from 1 to 11 is 10.3, which wholeNumbers rounds to 10. The middle, before
    // it, was 1 + 0.5 * 10 = 6.
    EXPECT_EQ(s.value(), 10);
    touch(0, TouchPhase::Moved, vec2(-500, r.centre().y));
    EXPECT_EQ(s.value(), 1);
    touch(0, TouchPhase::Ended, vec2(-500, r.centre().y));
    // The changes were 5 to 6, 6 to 10 and 10 to 1. The release at the same place adds none, and
    // neither did loading the authored 5.
    EXPECT_EQ(get<Counter>("game").taps, 3);  // once per change
    s.setValue(30);
    EXPECT_EQ(s.value(), 11);
    s.setValue(4.4f);
    EXPECT_EQ(s.value(), 4);
    s.setValueWithoutNotify(7);
    // The two setValue calls, clamped to 11 and rounded to 4, notified once each and brought the
    // count from 3 to 5; the silent set to 7 added nothing.
    EXPECT_EQ(get<Counter>("game").taps, 5);
}

TEST_F(UiTest, UnknownSpriteFailsTheLoadNamingTheField) {
    std::string err;
    const json doc = {
        {"objects",
         {canvasObject(),
          widget("x", "canvas", {0, 0}, {10, 10},
                 json::array({{{"type", "Image"}, {"sprite", "asset:sprite/nope"}}}))}}};
    // Calls the loader directly because the fixture's load() asserts success, while here the
    // failure and its message are what is wanted.
    EXPECT_FALSE(engine.loadSceneFromJson("bad", doc.dump(), "bad.json", err));
    EXPECT_NE(err.find("sprite"), std::string::npos) << err;
    EXPECT_NE(err.find("nope"), std::string::npos) << err;
}

// --- Covering the screen ------------------------------------------------------------------

// The renderer leaves the cameras out only when a panel paints every pixel opaquely.
TEST_F(UiTest, OnlyAPlainOpaquePanelOverTheWholeScreenCoversIt) {
    struct Case {
        const char* what;
        nlohmann::json image;  // the panel's Image fields
        vec2 anchorMax;        // of a panel stretched from the bottom-left corner
        bool active;
        bool covers;
    };
    // Each row after the first two spoils one condition: alpha, enabled, active, area, sprite or
    // fill. The panel ending at 0.99 of the height leaves about 11 of 1080 rows open, which is
    // enough for the cameras to be needed.
    const Case cases[] = {
        {"opaque, full screen", {{"color", {0, 0, 0, 1}}}, {1, 1}, true, true},
        {"colour above 1 draws as 1", {{"color", {0.1, 0.1, 0.1, 2}}}, {1, 1}, true, true},
        {"nearly opaque", {{"color", {0, 0, 0, 0.99}}}, {1, 1}, true, false},
        {"switched off", {{"color", {0, 0, 0, 1}}, {"enabled", false}}, {1, 1}, true, false},
        {"inactive", {{"color", {0, 0, 0, 1}}}, {1, 1}, false, false},
        {"short of the top", {{"color", {0, 0, 0, 1}}}, {1, 0.99f}, true, false},
        {"a sprite may be see-through",
         {{"color", {1, 1, 1, 1}}, {"sprite", "asset:sprite/button"}},
         {1, 1},
         true,
         false},
        {"half filled",
         {{"color", {0, 0, 0, 1}}, {"fillMethod", "horizontal"}, {"fillAmount", 0.5}},
         {1, 1},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied because the table is const; the component type is the same for all rows and is
        // added here.
        nlohmann::json image = c.image;
        image["type"] = "Image";
        load({canvasObject(),
              {{"id", "panel"},
               {"parent", "#canvas"},
               {"active", c.active},
               {"components",
                {{{"type", "RectTransform"},
                  {"anchorMin", {0, 0}},
                  {"anchorMax", {c.anchorMax.x, c.anchorMax.y}},
                  {"sizeDelta", {0, 0}}},
                 image}}}});
        EXPECT_EQ(ui->coversScreen(), c.covers);
    }
}

}  // namespace
}  // namespace nw::test
