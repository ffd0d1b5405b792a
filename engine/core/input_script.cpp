#include "engine/core/input_script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/engine.h"

namespace nw {

namespace {
bool number(const std::string& s, double& v) {
    std::istringstream in(s);
    in >> v;
    return in && in.eof() && std::isfinite(v);
}

// The words after the time: "pad added", "pad button a down", "pad axis leftx -0.5". The
// reason when they are wrong.
std::string parsePad(const std::vector<std::string>& w, PadEvent& p) {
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
}  // namespace

bool parseInputScript(const std::string& text, const std::string& source,
                      std::vector<ScriptEvent>& out, std::string& err) {
    out.clear();
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    auto bad = [&](const std::string& why) {
        err = source + ":" + std::to_string(n) + ": " + why + ": \"" + line + "\"";
        return false;
    };
    while (std::getline(lines, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string body = line.substr(0, line.find('#'));
        std::istringstream words(body);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.empty()) continue;
        ScriptEvent e;
        e.line = n;
        if (!number(w[0], e.time) || e.time < 0) return bad("expected a time in seconds first");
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
            for (std::size_t i = 2; i + 1 < w.size(); ++i) name += (name.empty() ? "" : " ") + w[i];
            e.kind = ScriptEvent::Kind::Key;
            e.name = Input::normalizeKey(name);
            e.down = state == "down";
        } else if (verb == "joystick") {
            double x, y;
            if (w.size() != 4 || !number(w[2], x) || !number(w[3], y))
                return bad("expected: joystick X Y");
            if (x < -1 || x > 1 || y < -1 || y > 1) return bad("joystick values go from -1 to 1");
            e.kind = ScriptEvent::Kind::Joystick;
            e.xy = {static_cast<float>(x), static_cast<float>(y)};
        } else if (verb == "touch") {
            double id, x, y;
            if (w.size() != 6 || !number(w[2], id) || id < 0 || id != std::floor(id) ||
                id >= kPressTouchId || !number(w[4], x) || !number(w[5], y))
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
            e.xy = {static_cast<float>(x), static_cast<float>(y)};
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
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return true;
}

void ScriptPlayer::apply(Engine& engine, double now) {
    Input& in = engine.input();
    for (int id : pressRelease_) {
        for (const Touch& t : in.touches())
            if (t.fingerId == id) {
                in.touchEvent(id, TouchPhase::Ended, t.position);
                break;
            }
    }
    pressRelease_.clear();
    const vec2 screen = in.screenSize();
    while (next_ < events_.size() && events_[next_].time <= now + 1e-9) {
        const ScriptEvent& e = events_[next_++];
        switch (e.kind) {
            case ScriptEvent::Kind::Key:
                in.keyEvent(e.name, e.down);
                break;
            case ScriptEvent::Kind::Joystick:
                in.joystickOverride = e.xy;
                break;
            case ScriptEvent::Kind::Touch:
                in.touchEvent(e.id, e.phase, e.xy * screen);
                break;
            case ScriptEvent::Kind::Pad:
                if (engine.padFeed)
                    engine.padFeed(e.pad);
                else
                    in.padEvent(e.pad);
                break;
            case ScriptEvent::Kind::Press: {
                std::optional<vec2> at;
                if (engine.buttonCentre) at = engine.buttonCentre(e.name);
                if (!at) {
                    engine.log().warn("input script line " + std::to_string(e.line) + ": press \"" +
                                      e.name + "\": no visible button with that id");
                    break;
                }
                const int id = kPressTouchId + static_cast<int>(pressRelease_.size());
                in.touchEvent(id, TouchPhase::Began, *at);
                pressRelease_.push_back(id);
                break;
            }
        }
    }
}

}  // namespace nw
