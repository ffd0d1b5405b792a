/*
 * Turns the text of an input script into timed events, replays them into Input, and writes a live
 * session out as text of the same form. parseInputScript splits the text into header values and
 * events sorted by time. ScriptPlayer takes those events; frameTime() gives a frame's length from
 * its start, and apply() feeds in what is due at the time it is given. SessionRecorder works the
 * other way: beginFrame() sets the stamp that the input callbacks and afterInput() put on their
 * lines, and text() adds the end line. What the recorder writes must stay within the ranges the
 * parser accepts.
 */
#include "engine/core/input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

namespace nw {

namespace {
// The whole word must be a number: "1.5" reaches the end of the stream, while "1.5x" stops at the
// x and is refused. An empty word or a value too large for a double fails the read itself. v may
// be overwritten even when the answer is false.
bool number(const std::string& s, double& v) {
    std::istringstream in(s);
    in >> v;
    return in && in.eof() && std::isfinite(v);
}

// The words after the time: "pad added", "pad button a down", "pad axis leftx -0.5". The
// reason when they are wrong.
std::string parsePad(const std::vector<std::string>& w, PadEvent& p) {
    // w[0] is the time and w[1] is "pad", so the arguments start at w[2]. An empty string means
    // success. On an error p may be partly filled, which does no harm because the caller then
    // drops the whole event.
    if (w.size() == 3 && (w[2] == "added" || w[2] == "removed")) {
        p.kind = w[2] == "added" ? PadEvent::Kind::Added : PadEvent::Kind::Removed;
        return "";
    }
    if (w.size() == 5 && w[2] == "button") {
        if (!Input::padButtonByName(w[3], p.button)) return "unknown pad button \"" + w[3] + "\"";
        if (w[4] != "down" && w[4] != "up") return "a pad button goes \"down\" or \"up\"";
        p.kind = PadEvent::Kind::Button;
        p.down = w[4] == "down";
        return "";
    }
    if (w.size() == 5 && w[2] == "axis") {
        double v;
        if (!Input::padAxisByName(w[3], p.axis)) return "unknown pad axis \"" + w[3] + "\"";
        const bool trigger = p.axis == PadAxis::LeftTrigger || p.axis == PadAxis::RightTrigger;
        if (!number(w[4], v) || v > 1 || v < (trigger ? 0 : -1))
            return "pad sticks go from -1 to 1, triggers from 0 to 1";
        p.kind = PadEvent::Kind::Axis;
        p.value = static_cast<float>(v);
        return "";
    }
    return "expected: pad added|removed, pad button NAME down|up or pad axis NAME V";
}
// The rest of a raw line after its first word, trimmed: header values may hold "#" and
// spaces (scene names, settings).
std::string restOf(const std::string& line, const std::string& word) {
    // The word is the first one on the line, so the first match is the word itself. With "scene
    // Cave #2 " and the word "scene" the result is "Cave #2". A line with nothing after the word
    // gives an empty string.
    std::string r = line.substr(line.find(word) + word.size());
    const auto b = r.find_first_not_of(" \t");
    const auto e = r.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : r.substr(b, e - b + 1);
}

// One header line of a recording (no time). False with the reason in why.
bool headerLine(const std::vector<std::string>& w, const std::string& line, ScriptHeader& h,
                std::string& why) {
    const std::string& word = w[0];
    if (word == "recording") {
        // The comma expression stores the reason and then returns false, a form used for the
        // errors throughout this function.
        if (w.size() != 2 || w[1] != "1") return why = "expected: recording 1", false;
        h.recording = true;
        return true;
    }
    // Every header line but "recording 1" needs h.recording, so that line has to come first. In a
    // plain script a stray word ends here and is told that a time was expected.
    if (!h.recording) return why = "expected a time in seconds first", false;
    double v;
    if (word == "seed") {
        if (w.size() != 2 || w[1].find_first_not_of("0123456789") != std::string::npos ||
            !number(w[1], v))
            return why = "expected: seed N", false;
        h.seed = std::stoull(w[1]);
    } else if (word == "lang") {
        if (w.size() != 2) return why = "expected: lang CODE", false;
        h.lang = w[1];
    } else if (word == "size") {
        int x = 0, y = 0;
        char tail = 0;
        // The %c catches anything after the height: "640x480" fills two values and passes,
        // "640x480p" fills three and is refused.
        if (w.size() != 2 || std::sscanf(w[1].c_str(), "%dx%d%c", &x, &y, &tail) != 2 || x < 64 ||
            y < 64 || x > 16384 || y > 16384)
            return why = "expected: size WIDTHxHEIGHT", false;
        h.width = x;
        h.height = y;
    } else if (word == "scene") {
        // Taken from the raw line, not from w, which has already lost anything after a "#" and the
        // exact spacing.
        h.scene = restOf(line, "scene");
        if (h.scene.empty()) return why = "expected: scene NAME", false;
    } else if (word == "peaceful") {
        if (w.size() != 1) return why = "expected: peaceful", false;
        h.peaceful = true;
    } else if (word == "setting") {
        // With exceptions turned off, bad JSON gives a discarded value, which is not an array.
        // That test comes first, so the size and the items are looked at only on a real list.
        const auto j = nlohmann::json::parse(restOf(line, "setting"), nullptr, false);
        if (!j.is_array() || j.size() != 3 || !j[0].is_string() || !j[1].is_string())
            return why = "expected: setting [\"KEY\", \"int\"|\"float\"|\"string\", VALUE]", false;
        const std::string key = j[0], type = j[1];
        if (type == "int" && j[2].is_number_integer())
            h.settings[key] = j[2].get<int>();
        else if (type == "float" && j[2].is_number())
            h.settings[key] = j[2].get<float>();
        else if (type == "string" && j[2].is_string())
            h.settings[key] = j[2].get<std::string>();
        else
            return why = "a setting's value must be of its type", false;
    } else {
        return why = "expected a time in seconds first", false;
    }
    return true;
}

// "left", "right", "middle" as the game numbers mouse buttons.
constexpr const char* kButtons[] = {"left", "right", "middle"};

}  // namespace

// Reads line by line and stops at the first fault, with err naming source, line number and text.
// On false, out may hold the events read so far and header is left untouched, so callers must look
// at the result before using either.
bool parseInputScript(const std::string& text, const std::string& source,
                      std::vector<ScriptEvent>& out, std::string& err, ScriptHeader* header) {
    out.clear();
    ScriptHeader h;
    bool timed = false;  // an event has come: no more header lines
    bool ended = false;
    int lastLine = 0;
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    // Captures n and line by reference, so the message is about whatever line they hold at the
    // time of the call. It returns false so that a caller can report and leave in one statement.
    auto bad = [&](const std::string& why) {
        err = source + ":" + std::to_string(n) + ": " + why + ": \"" + line + "\"";
        return false;
    };
    while (std::getline(lines, line)) {
        ++n;
        // Files with Windows line ends leave a "\r" here. restOf() trims just spaces and tabs, so
        // it would otherwise become part of a scene name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string body = line.substr(0, line.find('#'));
        std::istringstream words(body);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.empty()) continue;
        // Remembers the last line that had words on it, for the message about a recording without
        // its end.
        lastLine = n;
        ScriptEvent e;
        e.line = n;
        // The first word decides the kind of line: a number starts an event, anything else is
        // tried as a header line.
        if (!number(w[0], e.time)) {
            // Once an event has come, a header line is refused here. In a plain script other words
            // go on to headerLine(), which answers that a time was expected.
            if (timed && (w[0] == "recording" || h.recording))
                return bad("header lines come before the first event");
            std::string why;
            if (!headerLine(w, line, h, why)) return bad(why);
            continue;
        }
        timed = true;
        // Blank and comment lines were skipped above, so they may still follow the end line.
        if (ended) return bad("nothing comes after the end line");
        if (e.time < 0) return bad("expected a time in seconds first");
        // A later time would hold a headless run open for longer than anyone waits.
        if (e.time > kMaxScriptTime) return bad("times go up to a day (86400 seconds)");
        if (w.size() < 2) return bad("expected a verb after the time");
        const std::string& verb = w[1];
        if (verb == "key") {
            // Key names may have spaces ("left shift"): everything between the verb and the
            // last word.
            if (w.size() < 4) return bad("expected: key NAME down|up");
            const std::string& state = w.back();
            if (state != "down" && state != "up") return bad("a key goes \"down\" or \"up\"");
            std::string name;
            // For "2 key left shift down" this joins w[2] and w[3] into "left shift". Runs of
            // spaces between the words become a single space.
            for (std::size_t i = 2; i + 1 < w.size(); ++i) name += (name.empty() ? "" : " ") + w[i];
            e.kind = ScriptEvent::Kind::Key;
            e.name = Input::normalizeKey(name);
            e.down = state == "down";
        } else if (verb == "joystick") {
            double x, y;
            if (w.size() != 4 || !number(w[2], x) || !number(w[3], y))
                return bad("expected: joystick X Y");
            // A recorded value may lie a float's rounding past either end (a normalised
            // direction); the joystick reads it as it is.
            constexpr double kEnd = 1 + 1e-6;
            if (std::abs(x) > kEnd || std::abs(y) > kEnd)
                return bad("joystick values go from -1 to 1");
            e.kind = ScriptEvent::Kind::Joystick;
            e.xy = {x, y};
        } else if (verb == "touch") {
            double id, x, y;
            // The word count is tested first, which makes the indexing that follows valid. The id
            // must be a whole number from 0 to kMaxTouchId before it is cast to int: "3.5" fails
            // the floor test.
            if (w.size() != 6 || !number(w[2], id) || id < 0 || id != std::floor(id) ||
                id > kMaxTouchId || !number(w[4], x) || !number(w[5], y))
                return bad("expected: touch ID down|move|up X Y");
            if (x < 0 || x > 1 || y < 0 || y > 1) return bad("touch positions go from 0 to 1");
            e.kind = ScriptEvent::Kind::Touch;
            e.id = static_cast<int>(id);
            if (w[3] == "down")
                e.phase = TouchPhase::Began;
            else if (w[3] == "move")
                e.phase = TouchPhase::Moved;
            else if (w[3] == "up")
                e.phase = TouchPhase::Ended;
            else
                return bad("a touch goes \"down\", \"move\" or \"up\"");
            e.xy = {x, y};
        } else if (verb == "mouse") {
            double x, y;
            e.kind = ScriptEvent::Kind::Mouse;
            if (w.size() == 5 && w[2] == "move" && number(w[3], x) && number(w[4], y)) {
                // No range: a held button follows the mouse beyond the window's edge.
                e.name = "move";
                e.xy = {x, y};
            } else if (w.size() == 4 && (w[3] == "down" || w[3] == "up")) {
                const auto b = std::find(std::begin(kButtons), std::end(kButtons), w[2]);
                if (b == std::end(kButtons))
                    return bad("the mouse buttons are left, right and middle");
                e.name = w[2];
                // The place in kButtons is the button's number: "middle" gives 2. The recorder
                // indexes the same table to get the name back, so its order matters to both.
                e.id = static_cast<int>(b - std::begin(kButtons));
                e.down = w[3] == "down";
            } else {
                return bad("expected: mouse move X Y, or mouse BUTTON down|up");
            }
        } else if (verb == "release") {
            if (w.size() != 2) return bad("expected: release");
            e.kind = ScriptEvent::Kind::Release;
        } else if (verb == "screen") {
            double x, y;
            if (w.size() != 4 || !number(w[2], x) || !number(w[3], y) || x < 1 || y < 1 ||
                x > 16384 || y > 16384)
                return bad("expected: screen WIDTH HEIGHT (pixels)");
            e.kind = ScriptEvent::Kind::Screen;
            e.xy = {x, y};
        } else if (verb == "frame") {
            double dt;
            if (w.size() != 3 || !number(w[2], dt) || !(dt > 0) || dt > 1)
                return bad("expected: frame DT (seconds, above 0 and at most 1)");
            e.kind = ScriptEvent::Kind::Frame;
            // The frame time travels in xy.x, where ScriptPlayer::frameTime() picks it up; y is
            // unused.
            e.xy = {dt, 0};
        } else if (verb == "end") {
            if (w.size() != 2) return bad("expected: end");
            e.kind = ScriptEvent::Kind::End;
            ended = true;
        } else if (verb == "press") {
            if (w.size() != 3) return bad("expected: press OBJECT-ID");
            e.kind = ScriptEvent::Kind::Press;
            e.name = w[2];
        } else if (verb == "pad") {
            if (const std::string why = parsePad(w, e.pad); !why.empty()) return bad(why);
            e.kind = ScriptEvent::Kind::Pad;
        } else {
            return bad("unknown verb \"" + verb + "\"");
        }
        out.push_back(std::move(e));
    }
    if (h.recording && !ended) {
        // The loop has read on past any blank lines at the end, so n and line need not fit the
        // last written line any more. Both are set back, by reading the text again up to lastLine,
        // because bad() quotes them.
        n = lastLine;
        std::istringstream again(text);
        for (int i = 0; i < n && std::getline(again, line); ++i) {
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return bad("the recording stops here without its end line (cut short?)");
    }
    // Lines may be written out of time order, and the player depends on sorted events. Stability
    // keeps "1 key a down" ahead of "1 key a up" when they are written that way round.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    if (header) *header = std::move(h);
    return true;
}

// Expects events sorted by time, as the parser leaves them, and keeps that order within each list.
// Frame and end lines are set apart so that they do not count towards finished() or
// lastEventTime(). Should there be several end lines, the earliest wins.
ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> events) {
    for (ScriptEvent& e : events) {
        if (e.kind == ScriptEvent::Kind::Frame)
            frames_.push_back(std::move(e));
        else if (e.kind == ScriptEvent::Kind::End)
            end_ = end_ ? std::min(*end_, e.time) : e.time;
        else
            events_.push_back(std::move(e));
    }
}

float ScriptPlayer::frameTime(double now, float fallback) {
    // Passes over all frame lines that are due and keeps the last. With "0 frame 0.016" and "0.5
    // frame 0.033", a frame starting at 0.2 lasts 0.016 and one starting at 0.5 lasts 0.033. The
    // 1e-9 allows for run times that are sums of frame times and may fall just short. The index
    // moves only forward, so now must not go back between calls.
    while (nextFrame_ < frames_.size() && frames_[nextFrame_].time <= now + 1e-9) {
        frameTime_ = static_cast<float>(frames_[nextFrame_++].xy.x);
        framed_ = true;
    }
    return framed_ ? frameTime_ : fallback;
}

void ScriptPlayer::apply(Engine& engine, double now) {
    Input& in = engine.input();
    // Lifts the presses of the previous call before anything new is applied, so a press is held
    // from one call to the next. The touch ends where it is now. If it is already gone, after a
    // release line for instance, nothing is sent. The loop is left right after touchEvent(), which
    // may change the list being walked.
    for (int id : pressRelease_) {
        for (const Touch& t : in.touches())
            if (t.fingerId == id) {
                in.touchEvent(id, TouchPhase::Ended, t.position);
                break;
            }
    }
    pressRelease_.clear();
    // Positions are worked out in double: a recorded one comes back to the very pixel.
    const auto onScreen = [&](glm::dvec2 xy) { return vec2(xy * glm::dvec2(in.screenSize())); };
    // next_ moves on before the event is handled, so an event that cannot be carried out, such as
    // a press without a button, is passed over and not tried again.
    while (next_ < events_.size() && events_[next_].time <= now + 1e-9) {
        const ScriptEvent& e = events_[next_++];
        switch (e.kind) {
            case ScriptEvent::Kind::Key:
                in.keyEvent(e.name, e.down);
                break;
            case ScriptEvent::Kind::Joystick:
                in.joystickOverride = vec2(e.xy);
                break;
            case ScriptEvent::Kind::Touch:
                in.touchEvent(e.id, e.phase, onScreen(e.xy));
                break;
            case ScriptEvent::Kind::Pad:
                // When the engine has a padFeed, it gets the event in place of Input, not as well
                // as it.
                if (engine.padFeed)
                    engine.padFeed(e.pad);
                else
                    in.padEvent(e.pad);
                break;
            case ScriptEvent::Kind::Mouse:
                if (e.name == "move")
                    in.mouseMove(onScreen(e.xy));
                else
                    in.mouseButton(e.id, e.down);
                break;
            case ScriptEvent::Kind::Release:
                in.releaseAll();
                break;
            // onScreen() asks for the screen size at each call, so touch and mouse positions after
            // this line are scaled by the new size even within the same frame.
            case ScriptEvent::Kind::Screen:
                in.setScreenSize(vec2(e.xy));
                break;
            case ScriptEvent::Kind::Frame:
            case ScriptEvent::Kind::End:
                break;  // kept apart by the constructor
            case ScriptEvent::Kind::Press: {
                std::optional<vec2> at;
                // The button is looked up when the press is due, not when the script is parsed, so
                // it is found where it stands in this frame. Without one the script goes on after
                // a warning.
                if (engine.buttonCentre) at = engine.buttonCentre(e.name);
                if (!at) {
                    engine.log().warn("input script line " + std::to_string(e.line) + ": press \"" +
                                      e.name + "\": no visible button with that id");
                    break;
                }
                // Presses within one call get ids of their own, 90 then 91, so they act as
                // separate fingers. The list is emptied at the start of each call, and the count
                // begins at 90 again.
                const int id = kPressTouchId + static_cast<int>(pressRelease_.size());
                in.touchEvent(id, TouchPhase::Began, *at);
                pressRelease_.push_back(id);
                break;
            }
        }
    }
}

// --- Recording ------------------------------------------------------------------------

namespace {

// The arguments are doubles, so a format must use floating-point conversions such as %.0f even for
// whole values. Arguments the format does not name are ignored.
void appendf(std::string& out, const char* format, double a, double b = 0, double c = 0) {
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, format, a, b, c);
    // snprintf returns the length the full text would have had, which can exceed the buffer. The
    // cap of 127 keeps the append within what was written, and a negative result, an error, adds
    // nothing.
    if (n > 0) out.append(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

}  // namespace

SessionRecorder::SessionRecorder(const ScriptHeader& start) {
    // Must stay the first line, since headerLine() refuses the others before it.
    header_ = "recording 1\n";
    appendf(header_, "seed %.0f\n", static_cast<double>(start.seed));
    header_ += "lang " + start.lang + "\n";
    header_ += "size " + std::to_string(start.width) + "x" + std::to_string(start.height) + "\n";
    header_ += "scene " + start.scene + "\n";
    if (start.peaceful) header_ += "peaceful\n";
    for (const auto& [key, value] : start.settings) {
        // Gives a line such as setting ["volume", "float", 0.5]. The type is written out so that
        // the parser restores the same kind of value. dump() escapes line breaks inside strings,
        // which keeps a setting on one line.
        nlohmann::json j = nlohmann::json::array({key});
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                j.push_back(std::is_same_v<T, int>     ? "int"
                            : std::is_same_v<T, float> ? "float"
                                                       : "string");
                j.push_back(v);
            },
            value);
        header_ += "setting " + j.dump() + "\n";
    }
    // Starting from the header's size means a screen line is written only once the size differs
    // from it, and gives position() something to divide by from the first event.
    screen_ = vec2(static_cast<float>(start.width), static_cast<float>(start.height));
    body_.reserve(1 << 20);
}

// Times to 1e-10 s: the replay sums the same frame times, and an event is due within 1e-9 s
// of its frame's end. Frame times, joystick values and positions print to 9 digits, which
// gives back the very float.
void SessionRecorder::beginFrame(double now, float dt) {
    // Set before the early return, because this frame's input needs its stamp even when the frame
    // time is unchanged. With now 1 and dt 0.25, input is stamped 1.25 while the frame line itself
    // carries 1, the start that frameTime() is asked about. dt_ begins at -1, so the first frame
    // writes its line.
    at_ = now + static_cast<double>(dt);
    if (dt == dt_) return;
    dt_ = dt;
    appendf(body_, "%.10f frame %.9g\n", now, static_cast<double>(dt));
}

// Leaves the line open unless verb brings its own line break; the caller adds the arguments and
// ends it.
void SessionRecorder::stamp(const char* verb) {
    appendf(body_, "%.10f ", at_);
    body_ += verb;
}

void SessionRecorder::position(vec2 pos) {
    // Pixels become shares of the screen: x 320 on a width of 1280 is written as 0.25. The divisor
    // is the size last written to the script, which is also the size a replay has at that point,
    // so multiplying there gives the same pixel.
    appendf(body_, " %.9g %.9g\n", static_cast<double>(pos.x) / screen_.x,
            static_cast<double>(pos.y) / screen_.y);
}

void SessionRecorder::afterInput(const Input& in) {
    // The screen line comes after the frame's touches and mouse moves with the same stamp. The
    // parser's stable sort keeps it there, so those positions are still scaled by the old size on
    // replay.
    if (in.screenSize() != screen_) {
        screen_ = in.screenSize();
        stamp("screen");
        appendf(body_, " %.0f %.0f\n", screen_.x, screen_.y);
    }
    // A value that is held is written once, as the replay keeps it until the next joystick line.
    // joystick_ starts out empty, so the first override is written even when it is 0 0.
    if (in.joystickOverride && in.joystickOverride != joystick_) {
        joystick_ = in.joystickOverride;
        stamp("joystick");
        appendf(body_, " %.9g %.9g\n", joystick_->x, joystick_->y);
    }
}

void SessionRecorder::key(std::string_view name, bool down) {
    // A name the script cannot spell (empty, or with the comment sign) is a key the game
    // does not read.
    if (name.empty() || name.find('#') != std::string_view::npos) return;
    stamp("key ");
    body_ += name;
    body_ += down ? " down\n" : " up\n";
}

void SessionRecorder::touch(int id, TouchPhase phase, vec2 pos) {
    // The parser refuses ids outside this range, and one such line would make the whole recording
    // unreadable. A stationary touch has no word in the script and changes nothing.
    if (id < 0 || id > kMaxTouchId || phase == TouchPhase::Stationary) return;
    stamp("touch ");
    body_ += std::to_string(id);
    // Any phase other than began or moved is written as "up", stationary having been left out
    // above.
    body_ += phase == TouchPhase::Began ? " down" : phase == TouchPhase::Moved ? " move" : " up";
    position(pos);
}

void SessionRecorder::mouseMove(vec2 pos) {
    stamp("mouse move");
    position(pos);
}

void SessionRecorder::mouseButton(int button, bool down) {
    // Keeps the index inside kButtons; other buttons have no name in the script.
    if (button < 0 || button > 2) return;
    stamp("mouse ");
    body_ += kButtons[button];
    body_ += down ? " down\n" : " up\n";
}

void SessionRecorder::releaseAll() {
    stamp("release\n");
}

void SessionRecorder::pad(const PadEvent& e) {
    switch (e.kind) {
        case PadEvent::Kind::Added:
            stamp("pad added\n");
            break;
        case PadEvent::Kind::Removed:
            stamp("pad removed\n");
            break;
        case PadEvent::Kind::Button:
            stamp("pad button ");
            body_ += Input::padButtonName(e.button);
            body_ += e.down ? " down\n" : " up\n";
            break;
        case PadEvent::Kind::Axis: {
            // The script's range; the input clamps the same way.
            const bool trigger = e.axis == PadAxis::LeftTrigger || e.axis == PadAxis::RightTrigger;
            // NaN is handled apart because clamp would hand it through, and the parser refuses a
            // word that is not a finite number. Otherwise a trigger at -0.2 becomes 0 and a stick
            // at 1.3 becomes 1.
            const float v =
                std::isnan(e.value) ? 0.0f : std::clamp(e.value, trigger ? 0.0f : -1.0f, 1.0f);
            stamp("pad axis ");
            body_ += Input::padAxisName(e.axis);
            appendf(body_, " %.9g\n", static_cast<double>(v));
            break;
        }
    }
}

std::string SessionRecorder::text(double end) const {
    // The end line goes on a copy, so the recording can go on afterwards and text() can be called
    // again with a later end.
    std::string t = header_ + body_;
    appendf(t, "%.10f end\n", end);
    return t;
}

bool SessionRecorder::save(const std::filesystem::path& file, double end, std::string& err) const {
    // Binary mode keeps the line ends as "\n" on Windows too. A file already there is replaced.
    std::ofstream out(file, std::ios::binary);
    out << text(end);
    // Flushing first brings out write errors that buffering would hide until the file closes. A
    // failed open also leaves the stream in error, so the one test below covers both.
    out.flush();
    if (!out) {
        err = "cannot write the recording " + file.string();
        return false;
    }
    return true;
}

}  // namespace nw
