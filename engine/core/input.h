#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace nw {

enum class TouchPhase { Began, Moved, Stationary, Ended };

// A gamepad's buttons and axes, named as SDL's game-controller database names them.
enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

// One thing a gamepad did: the platform and input scripts speak this.
struct PadEvent {
    enum class Kind { Added, Removed, Button, Axis };
    Kind kind = Kind::Added;
    PadButton button = PadButton::A;
    PadAxis axis = PadAxis::LeftX;
    bool down = false;
    float value = 0;  // sticks -1..1 with y up positive; triggers 0..1

    static PadEvent ofButton(PadButton b, bool down) {
        PadEvent e{Kind::Button};
        e.button = b;
        e.down = down;
        return e;
    }
    static PadEvent ofAxis(PadAxis a, float v) {
        PadEvent e{Kind::Axis};
        e.axis = a;
        e.value = v;
        return e;
    }
};

struct Touch {
    int fingerId = 0;
    vec2 position{0, 0};  // screen pixels, origin bottom left
    vec2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
};

// Told of everything fed into Input, in order (the session recorder).
class InputObserver {
  public:
    virtual ~InputObserver() = default;
    virtual void key(std::string_view name, bool down) = 0;
    virtual void touch(int id, TouchPhase phase, vec2 pos) = 0;
    virtual void mouseMove(vec2 pos) = 0;
    virtual void mouseButton(int button, bool down) = 0;
    virtual void releaseAll() = 0;
    virtual void pad(const PadEvent& e) = 0;
};

// Keys by name ("e", "c", "w", "left shift", "escape", "return", "tab", "m", "j", "p", the
// arrows "up"/"down"/"left"/"right", "f3", "f11"...), the axes "Horizontal" and "Vertical",
// the touch list and the mouse. Fed from SDL in a window and from an input script in
// headless runs, through the same calls.
class Input {
  public:
    // --- Reading (game code) ---
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    float getAxis(std::string_view name) const;  // 0 for an unknown axis
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    vec2 mousePosition() const { return mouse_; }
    bool getMouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld_[b]; }
    bool getMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
    bool getMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool v) { cursorVisible_ = v; }
    vec2 screenSize() const { return screen_; }

    // --- Gamepad (all connected controllers read as one) ---
    bool padConnected() const { return padCount_ > 0; }
    bool padAdded() const { return padAdded_; }      // a controller came this frame
    bool padRemoved() const { return padRemoved_; }  // a controller went this frame
    bool padButton(PadButton b) const { return padHeld_[index(b)]; }
    bool padButtonDown(PadButton b) const { return padDown_[index(b)]; }
    bool padButtonUp(PadButton b) const { return padUp_[index(b)]; }
    float padAxis(PadAxis a) const { return padAxes_[index(a)]; }
    // A stick with its dead zone taken out: zero inside kPadDeadZone of the centre, then
    // rising from 0 so that the full range is still reached at the rim.
    vec2 padStick(bool left) const;
    static constexpr float kPadDeadZone = 0.2f;

    // A pad button that stands for a key: the key is held while the button is. `inMenus`
    // false leaves the press to the interface while it navigates with the pad (below).
    void bindPadButton(PadButton b, std::string_view key, bool inMenus);
    // A trigger pulled past half way stands for a key, likewise.
    void bindPadTrigger(PadAxis a, std::string_view key, bool inMenus);
    // Set by the interface while a screen it navigates with the pad is up: the buttons
    // bound with `inMenus` false then press no keys (their releases still do).
    void setPadNavigating(bool on) { padNavigating_ = on; }
    bool padNavigating() const { return padNavigating_; }

    // Names of buttons and axes ("a", "dpdown", "leftx", "righttrigger"...); false when
    // unknown.
    static std::string_view padButtonName(PadButton b);
    static std::string_view padAxisName(PadAxis a);
    static bool padButtonByName(std::string_view name, PadButton& out);
    static bool padAxisByName(std::string_view name, PadAxis& out);

    // --- Feeding (platform and script) ---
    // Starts a frame: forgets this frame's downs and ups, drops ended touches.
    void beginFrame();
    void keyEvent(std::string_view name, bool down);
    // Touch positions in screen pixels. A touch that goes down and up within one frame is
    // still seen for that frame (Began, then Ended on the next).
    void touchEvent(int id, TouchPhase phase, vec2 pos);
    void mouseMove(vec2 pos) {
        mouse_ = pos;
        if (observer_) observer_->mouseMove(pos);
    }
    void mouseButton(int b, bool down);
    void setScreenSize(vec2 s) { screen_ = s; }
    // Moves the axes toward the held direction at 3 per second and back to 0 at 3 per second,
    // snapping to 0 when reversed. dt is the unscaled frame time.
    void updateAxes(float dt);
    void releaseAll();
    void padEvent(const PadEvent& e);
    // Everything fed in from here on is told to it too (null: nobody).
    void setObserver(InputObserver* observer) { observer_ = observer; }

    // Set by input scripts ("joystick X Y"): the on-screen joystick reads this instead of
    // its knob while it is set.
    std::optional<vec2> joystickOverride;

    // Canonical key name for a user-typed one ("Left Shift", "LSHIFT" -> "left shift").
    static std::string normalizeKey(std::string_view name);

  private:
    // Who holds a key: the keyboard (and scripts), a pad button, or both.
    enum Holder : unsigned { kKeyboard = 1, kPad = 2 };
    struct Key {
        std::string name;
        unsigned holders = 0;
        bool held = false, down = false, up = false;
    };
    struct PadBinding {
        bool trigger = false;
        PadButton button = PadButton::A;
        PadAxis axis = PadAxis::LeftTrigger;
        std::string key;
        bool inMenus = false;
        bool holding = false;  // this binding holds its key now
    };
    template <class E>
    static std::size_t index(E e) {
        return static_cast<std::size_t>(e);
    }
    void holdKey(std::string_view name, unsigned holder, bool down);
    void padBindings(bool trigger, int which, bool held);
    void padReleaseAll();
    Key* find(std::string_view name);
    const Key* find(std::string_view name) const;
    float axisTarget(bool negative, bool positive) const;

    std::vector<Key> keys_;
    std::vector<Touch> touches_;
    std::vector<int> pendingEnd_;  // touches that ended in the frame they began
    vec2 mouse_{0, 0};
    std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
    bool cursorVisible_ = true;
    vec2 screen_{1920, 1080};
    float horizontal_ = 0, vertical_ = 0;

    static constexpr std::size_t kButtons = static_cast<std::size_t>(PadButton::Count);
    static constexpr std::size_t kAxes = static_cast<std::size_t>(PadAxis::Count);
    std::array<bool, kButtons> padHeld_{}, padDown_{}, padUp_{};
    std::array<float, kAxes> padAxes_{};
    std::vector<PadBinding> padBindings_;
    int padCount_ = 0;
    bool padAdded_ = false, padRemoved_ = false;
    bool padNavigating_ = false;
    InputObserver* observer_ = nullptr;
};

}  // namespace nw
