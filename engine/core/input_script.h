#pragma once
#include <string>
#include <vector>

#include "engine/core/input.h"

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
struct ScriptEvent {
    enum class Kind { Key, Joystick, Touch, Press, Pad };
    double time = 0;
    Kind kind = Kind::Key;
    std::string name;  // key name or object id
    bool down = false;
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    vec2 xy{0, 0};
    PadEvent pad;
    int line = 0;
};

// The latest time a script may name, in seconds: a day.
inline constexpr double kMaxScriptTime = 86400.0;

// Parses a script; `source` names it in messages ("input.txt:4: ..."). Events come out in
// time order (stable for equal times).
bool parseInputScript(const std::string& text, const std::string& source,
                      std::vector<ScriptEvent>& out, std::string& err);

// Feeds a parsed script into the engine's input, frame by frame.
class ScriptPlayer {
  public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
    // Applies every event due at run time `now` (seconds since the run started).
    void apply(Engine& engine, double now);
    bool finished() const { return next_ >= events_.size() && pressRelease_.empty(); }

  private:
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
    std::vector<int> pressRelease_;  // touch ids of presses to lift on the next frame
};

// Touch ids that "press" uses, apart from the fingers a script moves itself.
inline constexpr int kPressTouchId = 90;

}  // namespace nw
