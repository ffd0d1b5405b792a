// Reaching buttons and sliders with a gamepad or the keyboard: focus groups, the d-pad, A and
// B, the arrows and Return.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace nw {
namespace {

using nlohmann::json;
using test::button;
using test::canvasObject;
using test::Counter;
using test::widget;

class Focus : public test::UiTest {
  public:
    Focus() {
        json canvas = canvasObject();
        canvas["components"].push_back(
            {{"type", "FocusGroup"}, {"first", "#mid"}, {"cancel", "#back:Button"}});
        load({{{"id", "counter"}, {"components", {{{"type", "Counter"}}}}},
              {{"id", "other"}, {"components", {{{"type", "Counter"}}}}},
              canvas,
              widget("top", "canvas", {0, 200}, {300, 100}, button("#other:Counter.Tap")),
              widget("mid", "canvas", {0, 0}, {300, 100}, button("#counter:Counter.Tap")),
              widget("low", "canvas", {0, -200}, {300, 100}, button("#other:Counter.Tap")),
              widget("back", "canvas", {500, -200}, {200, 100}, button("#counter:Counter.Other")),
              widget("speed", "canvas", {-600, 0}, {400, 60},
                     json::array({{{"type", "Slider"}, {"maxValue", 10}, {"value", 5}}})),
              // A panel over the low button: a tap there would not reach it, nor does the pad.
              widget("cover", "canvas", {0, -200}, {320, 120},
                     json::array({{{"type", "Image"}, {"raycastTarget", true}}})),
              // A dialog over everything, with its own group.
              widget("dialog", "canvas", {0, 0}, {1920, 1080},
                     json::array({{{"type", "Image"}, {"raycastTarget", true}},
                                  {{"type", "FocusGroup"}, {"cancel", "#no:Button"}}})),
              widget("yes", "dialog", {-200, 0}, {200, 100}, button("#other:Counter.Other")),
              widget("no", "dialog", {200, 0}, {200, 100}, button("#other:Counter.Other"))});
        obj("dialog").setActive(false);
        frame([](Input& in) { in.padEvent(PadEvent{PadEvent::Kind::Added}); });
    }
    void press(PadButton b) {
        frame([&](Input& in) { in.padEvent(PadEvent::ofButton(b, true)); });
        frame([&](Input& in) { in.padEvent(PadEvent::ofButton(b, false)); });
    }
    std::string focused() const { return ui->focused() ? ui->focused()->id() : "(none)"; }
    Counter& counter() { return get<Counter>("counter"); }
};

TEST_F(Focus, TheDpadMovesToTheNearestReachableWidgetAndAClicksIt) {
    EXPECT_EQ(focused(), "mid");  // the group's first
    EXPECT_TRUE(engine.input().padNavigating());
    struct Step {
        PadButton press;
        const char* then;
    };
    const Step steps[] = {
        {PadButton::DpadUp, "top"},   {PadButton::DpadUp, "top"},     // nothing further up
        {PadButton::DpadDown, "mid"}, {PadButton::DpadDown, "back"},  // the covered one is skipped
        {PadButton::DpadLeft, "mid"}, {PadButton::DpadLeft, "speed"},
    };
    for (const Step& s : steps) {
        press(s.press);
        EXPECT_EQ(focused(), s.then);
    }
    // Left and right step a focused slider by a twentieth of its range.
    Slider& speed = get<Slider>("speed");
    press(PadButton::DpadLeft);
    EXPECT_FLOAT_EQ(speed.value(), 4.5f);
    press(PadButton::DpadRight);
    press(PadButton::DpadRight);
    EXPECT_FLOAT_EQ(speed.value(), 5.5f);
    EXPECT_EQ(focused(), "speed");
    press(PadButton::A);
    EXPECT_EQ(counter().taps + get<Counter>("other").taps, 0) << "A on a slider clicks nothing";
    press(PadButton::DpadUp);
    EXPECT_EQ(focused(), "top");
    // A focused widget that goes away hands the focus back to the group's first; A clicks
    // it, once a press, and B clicks the cancel button wherever the focus is.
    obj("top").setActive(false);
    frame();
    EXPECT_EQ(focused(), "mid");
    press(PadButton::A);
    EXPECT_EQ(counter().taps, 1);
    press(PadButton::B);
    EXPECT_EQ(counter().others, 1);
}

TEST_F(Focus, TheGroupOnTopHasThePadUntilItGoes) {
    press(PadButton::DpadUp);
    ASSERT_EQ(focused(), "top");
    obj("dialog").setActive(true);
    frame();
    EXPECT_EQ(focused(), "yes");
    press(PadButton::DpadDown);
    EXPECT_EQ(focused(), "yes") << "nothing of the group behind is reachable";
    press(PadButton::DpadRight);
    EXPECT_EQ(focused(), "no");
    press(PadButton::B);
    EXPECT_EQ(get<Counter>("other").others, 1);
    EXPECT_EQ(counter().others, 0) << "B is the top group's cancel";
    // The group behind gets the pad back with the widget it had focused; a second time
    // too, and one that went meanwhile leaves the group's first.
    obj("dialog").setActive(false);
    frame();
    EXPECT_EQ(focused(), "top");
    obj("dialog").setActive(true);
    frame();
    EXPECT_EQ(focused(), "yes") << "the dialog starts afresh";
    obj("top").setActive(false);
    obj("dialog").setActive(false);
    frame();
    EXPECT_EQ(focused(), "mid");
    obj("top").setActive(true);
    // No group shows: the pad's buttons are the game's again.
    obj("canvas").getComponent<FocusGroup>()->setEnabled(false);
    frame();
    EXPECT_EQ(focused(), "(none)");
    EXPECT_FALSE(engine.input().padNavigating());
    press(PadButton::A);
    EXPECT_EQ(counter().taps, 0);
}

// A group that stands in for the one that had the pad (a settings panel opened from the pause
// panel, which goes meanwhile) gives the focus back on its return; a group that just closes
// starts at its first again.
TEST_F(Focus, AGroupThatStandsInGivesTheFocusBackOnReturn) {
    FocusGroup* menu = obj("canvas").getComponent<FocusGroup>();
    press(PadButton::DpadUp);
    ASSERT_EQ(focused(), "top");
    menu->setEnabled(false);  // swapped in one frame, as a button's handler does
    obj("dialog").setActive(true);
    frame();
    EXPECT_EQ(focused(), "yes");
    press(PadButton::DpadRight);
    ASSERT_EQ(focused(), "no");
    obj("dialog").setActive(false);
    menu->setEnabled(true);
    frame();
    EXPECT_EQ(focused(), "top");
    // The stand-in closed back to the group it stood in for: opened again, it starts afresh
    // (the pause's settings panel opened a second time starts on its slider, not on Back).
    menu->setEnabled(false);
    obj("dialog").setActive(true);
    frame();
    EXPECT_EQ(focused(), "yes");
    obj("dialog").setActive(false);
    menu->setEnabled(true);
    frame();
    EXPECT_EQ(focused(), "top");
    menu->setEnabled(false);  // closed, nothing in its place
    frame();
    menu->setEnabled(true);
    frame();
    EXPECT_EQ(focused(), "mid");
    // Both close from the stand-in (a pause closed from its settings panel): next time the
    // first group starts at its first again.
    press(PadButton::DpadUp);
    menu->setEnabled(false);
    obj("dialog").setActive(true);
    frame();
    obj("dialog").setActive(false);
    frame();
    menu->setEnabled(true);
    frame();
    EXPECT_EQ(focused(), "mid");
}

// The keyboard without a controller: the arrows move the same focus, Return and the keypad's
// Enter click it, and the outline shows from the first of those keys until the mouse presses.
class KeyFocus : public Focus {
  public:
    KeyFocus() {
        frame([](Input& in) { in.padEvent(PadEvent{PadEvent::Kind::Removed}); });
    }
    void key(const char* name) {
        frame([&](Input& in) { in.keyEvent(name, true); });
        frame([&](Input& in) { in.keyEvent(name, false); });
    }
    int taps() { return counter().taps + get<Counter>("other").taps; }
};

TEST_F(KeyFocus, ArrowsMoveTheFocusAndReturnClicksItWhileAGroupShows) {
    ASSERT_FALSE(engine.input().padConnected());
    EXPECT_EQ(focused(), "mid");
    EXPECT_FALSE(ui->focusShown()) << "no outline before a key works the focus";
    Slider& speed = get<Slider>("speed");
    struct Step {
        const char* key;
        const char* then;  // focused afterwards
        int taps;          // clicks of the panel's buttons so far
        float speed;       // the slider's value
    };
    const Step steps[] = {
        {"up", "top", 0, 5},
        {"down", "mid", 0, 5},
        {"down", "back", 0, 5},
        {"left", "mid", 0, 5},
        {"left", "speed", 0, 5},
        {"left", "speed", 0, 4.5f},
        {"right", "speed", 0, 5},
        {"return", "speed", 0, 5},  // Return on a slider clicks nothing
        {"up", "top", 0, 5},
        {"return", "top", 1, 5},
        {"down", "mid", 1, 5},
        {"keypad enter", "mid", 2, 5},
        // Keys the game reads itself act on no widget ("escape" reaches cancel() through the
        // screen's own script).
        {"e", "mid", 2, 5},
        {"escape", "mid", 2, 5},
        {"w", "mid", 2, 5},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(focused(), s.then) << s.key;
        EXPECT_EQ(taps(), s.taps) << s.key;
        EXPECT_FLOAT_EQ(speed.value(), s.speed) << s.key;
    }
    EXPECT_TRUE(ui->focusShown());
    EXPECT_EQ(counter().others, 0) << "no key clicked the cancel button";
    // A mouse press puts the outline away (its click lands as ever); the next key brings it.
    const vec2 at = centreOf("top");
    frame([&](Input& in) {
        in.mouseMove(at);
        in.mouseButton(0, true);
    });
    frame([](Input& in) { in.mouseButton(0, false); });
    EXPECT_FALSE(ui->focusShown());
    EXPECT_EQ(taps(), 3);
    key("up");
    EXPECT_TRUE(ui->focusShown());
}

TEST_F(KeyFocus, InPlayTheArrowsAndReturnAreTheGamesOnly) {
    obj("canvas").getComponent<FocusGroup>()->setEnabled(false);
    frame();
    for (const char* k : {"up", "down", "left", "right", "return", "keypad enter"}) key(k);
    EXPECT_EQ(focused(), "(none)");
    EXPECT_EQ(taps(), 0);
    EXPECT_FALSE(ui->focusShown()) << "keys in play never show an outline later";
    EXPECT_FLOAT_EQ(get<Slider>("speed").value(), 5);
}

using FocusLayout = test::UiTest;

TEST_F(FocusLayout, DownFromAWideSliderGoesToTheRowBelowItNotPastIt) {
    json canvas = canvasObject();
    canvas["components"].push_back({{"type", "FocusGroup"}});
    load({{{"id", "counter"}, {"components", {{{"type", "Counter"}}}}},
          canvas,
          widget("speed", "canvas", {0, 100}, {1000, 60}, json::array({{{"type", "Slider"}}})),
          widget("side", "canvas", {350, -30}, {300, 100}, button("#counter:Counter.Tap")),
          widget("back", "canvas", {0, -300}, {500, 100}, button("#counter:Counter.Tap"))});
    frame([](Input& in) { in.padEvent(PadEvent{PadEvent::Kind::Added}); });
    ASSERT_EQ(ui->focused(), &obj("speed"));
    frame([](Input& in) { in.padEvent(PadEvent::ofButton(PadButton::DpadDown, true)); });
    EXPECT_EQ(ui->focused(), &obj("side"));
}

}  // namespace
}  // namespace nw
