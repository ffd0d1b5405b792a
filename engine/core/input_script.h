#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/input.h"
#include "engine/core/settings.h"

namespace nw {

class Engine;

// One line of an input script: `TIME VERB ARGS`, TIME in seconds since the run started.
//   key NAME down | key NAME up
//   joystick X Y            (stays until changed)
//   touch ID down|move|up X Y   (X, Y from 0 to 1 across the screen, origin bottom left)
//   press OBJECT-ID         (taps the centre of that on-screen button)
//   pad added | pad removed (a controller is plugged in or pulled out)
//   pad button NAME down|up (NAME as SDL's controller database names it: a, b, start, dpup...)
//   pad axis NAME V         (leftx, lefty, rightx, righty from -1 to 1, y up; the triggers
//                            lefttrigger, righttrigger from 0 to 1; stays until changed)
//   mouse move X Y | mouse left|right|middle down|up   (X, Y as for touches)
//   release                 (every key, touch and button lets go: the window lost focus)
//   screen W H              (the screen is now W x H pixels)
//   frame DT                (from TIME on, a headless frame lasts DT seconds instead of --dt)
//   end                     (the run ends at TIME)
//
// A recording (made with --record, or F12 in a window) starts with header lines, which
// carry no time: `recording 1`, then `seed N`, `lang CODE`, `size WxH`, `scene NAME`,
// `peaceful` and one `setting ["KEY", "int"|"float"|"string", VALUE]` per stored setting.
// It has a frame line wherever the frame time changed and must close with its end line: a
// recording without one was cut short and is refused.
struct ScriptEvent {
    enum class Kind { Key, Joystick, Touch, Press, Pad, Mouse, Release, Screen, Frame, End };
    double time = 0;
    Kind kind = Kind::Key;
    std::string name;  // key name, object id, or the mouse's "move" or button name
    bool down = false;
    int id = 0;  // touch id; mouse button (0 left, 1 right, 2 middle)
    TouchPhase phase = TouchPhase::Began;
    // Joystick values, touch and mouse positions (0..1), screen size, frame time (x). Kept
    // in double, so that a recorded position comes back to the very pixel.
    glm::dvec2 xy{0, 0};
    PadEvent pad;
    int line = 0;
};

// What a recording starts from.
struct ScriptHeader {
    bool recording = false;  // the script has the header: the replay starts from it
    std::uint64_t seed = 1;
    std::string lang;
    int width = 0, height = 0;
    std::string scene;
    bool peaceful = false;
    std::map<std::string, Settings::Value, std::less<>> settings;
};

// The latest time a script may name, in seconds: a day.
inline constexpr double kMaxScriptTime = 86400.0;

// Parses a script; `source` names it in messages ("input.txt:4: ..."). Events come out in
// time order (stable for equal times).
// A recording's header goes to `header` when one is given.
bool parseInputScript(const std::string& text, const std::string& source,
                      std::vector<ScriptEvent>& out, std::string& err,
                      ScriptHeader* header = nullptr);

// Feeds a parsed script into the engine's input, frame by frame.
// An event at TIME is applied in the first frame that ends at or after TIME.
class ScriptPlayer {
  public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events);
    // The frame time of a frame that starts at run time `now`: the latest frame line's,
    // or `fallback` (--dt) before the first.
    float frameTime(double now, float fallback);
    // Applies every event due at run time `now` (seconds since the run started).
    void apply(Engine& engine, double now);
    bool finished() const { return next_ >= events_.size() && pressRelease_.empty(); }
    // The run time of the end line, if the script has one.
    std::optional<double> endTime() const { return end_; }
    // The time of the last event (frame and end lines aside); 0 for none.
    double lastEventTime() const { return events_.empty() ? 0.0 : events_.back().time; }

  private:
    std::vector<ScriptEvent> events_;
    std::vector<ScriptEvent> frames_;
    std::optional<double> end_;
    std::size_t next_ = 0, nextFrame_ = 0;
    float frameTime_ = 0;
    bool framed_ = false;
    std::vector<int> pressRelease_;  // touch ids of presses to lift on the next frame
};

// Touch ids that "press" uses, apart from the fingers a script moves itself; a recording
// carries them too, so scripts may name touch ids up to kMaxTouchId.
inline constexpr int kPressTouchId = 90;
inline constexpr int kMaxTouchId = 99;

// Writes what the player does as an input script that replays it: the header, a frame
// line wherever the frame time changes, and every key, touch, mouse, gamepad, joystick,
// release and screen-size change fed into Input, stamped with the end of its frame.
class SessionRecorder : public InputObserver {
  public:
    explicit SessionRecorder(const ScriptHeader& start);
    // A frame starts at run time `now` and lasts `dt` (capped as the engine caps it).
    void beginFrame(double now, float dt);
    // After the frame's input: the joystick a script or the walkthrough set, the screen.
    void afterInput(const Input& in);
    // The session so far, closed by its end line at run time `end`.
    std::string text(double end) const;
    bool save(const std::filesystem::path& file, double end, std::string& err) const;

    void key(std::string_view name, bool down) override;
    void touch(int id, TouchPhase phase, vec2 pos) override;
    void mouseMove(vec2 pos) override;
    void mouseButton(int button, bool down) override;
    void releaseAll() override;
    void pad(const PadEvent& e) override;

  private:
    void stamp(const char* verb);
    void position(vec2 pos);

    std::string header_, body_;
    double at_ = 0;  // when this frame's input is due: the frame's end
    float dt_ = -1;
    vec2 screen_{0, 0};
    std::optional<vec2> joystick_;
};

}  // namespace nw
