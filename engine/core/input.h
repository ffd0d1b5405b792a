#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace nw {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    vec2 position{0, 0};  // screen pixels, origin bottom left
    vec2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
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

    // --- Feeding (platform and script) ---
    // Starts a frame: forgets this frame's downs and ups, drops ended touches.
    void beginFrame();
    void keyEvent(std::string_view name, bool down);
    // Touch positions in screen pixels. A touch that goes down and up within one frame is
    // still seen for that frame (Began, then Ended on the next).
    void touchEvent(int id, TouchPhase phase, vec2 pos);
    void mouseMove(vec2 pos) { mouse_ = pos; }
    void mouseButton(int b, bool down);
    void setScreenSize(vec2 s) { screen_ = s; }
    // Moves the axes toward the held direction at 3 per second and back to 0 at 3 per second,
    // snapping to 0 when reversed. dt is the unscaled frame time.
    void updateAxes(float dt);
    void releaseAll();

    // Set by input scripts ("joystick X Y"): the on-screen joystick reads this instead of
    // its knob while it is set.
    std::optional<vec2> joystickOverride;

    // Canonical key name for a user-typed one ("Left Shift", "LSHIFT" -> "left shift").
    static std::string normalizeKey(std::string_view name);

private:
    struct Key {
        std::string name;
        bool held = false, down = false, up = false;
    };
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
};

}  // namespace nw
