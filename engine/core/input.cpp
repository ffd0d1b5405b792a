/*
 * Turns key, touch, mouse and gamepad events into state that game code can poll. A frame starts
 * with beginFrame, which clears the one-frame flags, then takes the events, then calls updateAxes,
 * which reads the held keys. Keyboard and pad bindings meet in holdKey, where a key stays held as
 * long as either source holds it. Events are passed to the observer, if one is set, before they
 * change any state.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace nw {

std::string Input::normalizeKey(std::string_view name) {
    std::string s;
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    for (char ch : name) s += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (s == "lshift" || s == "left_shift" || s == "shift") return "left shift";
    if (s == "rshift" || s == "right_shift") return "right shift";
    if (s == "esc") return "escape";
    if (s == "enter") return "return";
    if (s == "spacebar") return "space";
    return s;
}

// Compares exactly, so names must already be in normalizeKey's form: "LSHIFT" finds nothing even
// while "left shift" is held. Null means the key has had no event yet, which the getters read as
// not pressed.
Input::Key* Input::find(std::string_view name) {
    for (Key& k : keys_)
        if (k.name == name) return &k;
    return nullptr;
}
const Input::Key* Input::find(std::string_view name) const {
    for (const Key& k : keys_)
        if (k.name == name) return &k;
    return nullptr;
}

bool Input::getKey(std::string_view name) const {
    const Key* k = find(name);
    return k && k->held;
}
bool Input::getKeyDown(std::string_view name) const {
    const Key* k = find(name);
    return k && k->down;
}
bool Input::getKeyUp(std::string_view name) const {
    const Key* k = find(name);
    return k && k->up;
}

float Input::getAxis(std::string_view name) const {
    if (name == "Horizontal") return horizontal_;
    if (name == "Vertical") return vertical_;
    return 0;
}

void Input::beginFrame() {
    for (Key& k : keys_) k.down = k.up = false;
    mouseDown_ = {};
    mouseUp_ = {};
    padDown_ = {};
    padUp_ = {};
    padAdded_ = padRemoved_ = false;
    // Touches that ended last frame go first; those in pendingEnd_ are marked Ended only
    // afterwards, so they last one more frame. A quick tap thus reads Began in frame 1, Ended in
    // frame 2 and is gone in frame 3.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) { return t.phase == TouchPhase::Ended; }),
                   touches_.end());
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    for (int id : pendingEnd_)
        for (Touch& t : touches_)
            if (t.fingerId == id) t.phase = TouchPhase::Ended;
    pendingEnd_.clear();
}

void Input::keyEvent(std::string_view rawName, bool down) {
    const std::string name = normalizeKey(rawName);
    if (observer_) observer_->key(name, down);
    holdKey(name, kKeyboard, down);
}

void Input::holdKey(std::string_view name, unsigned holder, bool down) {
    Key* k = find(name);
    if (!k) {
        keys_.push_back(Key{std::string(name)});
        k = &keys_.back();
    }
    // Only the step between no holder and some holder sets down or up. Key repeats change nothing,
    // and if the keyboard and the pad both hold a key, letting go of one leaves it held with no
    // up.
    const bool was = k->holders != 0;
    if (down)
        k->holders |= holder;
    else
        k->holders &= ~holder;
    const bool now = k->holders != 0;
    if (now && !was) {
        k->held = true;
        k->down = true;
    } else if (!now && was) {
        k->held = false;
        k->up = true;
    }
}

void Input::touchEvent(int id, TouchPhase phase, vec2 pos) {
    if (observer_) observer_->touch(id, phase, pos);
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [id](const Touch& t) { return t.fingerId == id; });
    if (phase == TouchPhase::Began) {
        if (it != touches_.end()) {
            // A second Began for a finger already listed only moves it, so a finger id never
            // appears twice.
            it->position = pos;
            return;
        }
        touches_.push_back(Touch{id, pos, {0, 0}, TouchPhase::Began});
        return;
    }
    if (it == touches_.end()) return;
    // Adds up over the frame: moves from x 10 to 14 and then to 20 give a delta of 10, not 6.
    it->deltaPosition += pos - it->position;
    it->position = pos;
    if (phase == TouchPhase::Ended) {
        if (it->phase == TouchPhase::Began)
            pendingEnd_.push_back(id);  // let the frame see it begin first
        else
            it->phase = TouchPhase::Ended;
    } else if (it->phase != TouchPhase::Began) {
        // A touch that began this frame keeps Began even when it moves, or the frame would miss
        // its start.
        it->phase = TouchPhase::Moved;
    }
}

void Input::mouseButton(int b, bool down) {
    if (b < 0 || b >= 3) return;
    if (observer_) observer_->mouseButton(b, down);
    // Compared with the held state so that repeats set no flag. A press and release within one
    // frame leave both flags set.
    if (down && !mouseHeld_[b]) mouseDown_[b] = true;
    if (!down && mouseHeld_[b]) mouseUp_[b] = true;
    mouseHeld_[b] = down;
}

// Opposite keys held together cancel to 0.
float Input::axisTarget(bool negative, bool positive) const {
    return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
}

// Moves value toward target without overshooting. With dt 0.1 a step is 0.3, so 0 to 1 runs 0.3,
// 0.6, 0.9, 1. Reversing from 0.9 toward -1 drops to 0 and steps in the same call, giving -0.3.
static float stepAxis(float value, float target, float dt) {
    constexpr float kRate = 3.0f;
    if (target != 0 && value != 0 && (target > 0) != (value > 0)) value = 0;  // snap on reverse
    if (value < target) return std::min(target, value + kRate * dt);
    if (value > target) return std::max(target, value - kRate * dt);
    return value;
}

void Input::updateAxes(float dt) {
    const float h = axisTarget(getKey("a") || getKey("left"), getKey("d") || getKey("right"));
    const float v = axisTarget(getKey("s") || getKey("down"), getKey("w") || getKey("up"));
    horizontal_ = stepAxis(horizontal_, h, dt);
    vertical_ = stepAxis(vertical_, v, dt);
}

void Input::releaseAll() {
    // Told as one release, not as the key and button ups it makes.
    InputObserver* const observer = observer_;
    if (observer) observer->releaseAll();
    // Muted while the releases run, since mouseButton below would report each one; restored at the
    // end.
    observer_ = nullptr;
    padReleaseAll();
    for (Key& k : keys_)
        if (k.held) {
            k.held = false;
            k.up = true;
        }
    // Without this, the next press would find an old holder and set no down flag.
    for (Key& k : keys_) k.holders = 0;
    for (Touch& t : touches_) t.phase = TouchPhase::Ended;
    for (int b = 0; b < 3; ++b) mouseButton(b, false);
    observer_ = observer;
}

// --- Gamepad ----------------------------------------------------------------------------

namespace {
// Indexed by PadButton, so the order must match the enum: "dpup" is entry 11, as DpadUp is. The
// axis table below follows PadAxis in the same way.
constexpr std::array<std::string_view, static_cast<std::size_t>(PadButton::Count)> kPadButtons = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright"};
constexpr std::array<std::string_view, static_cast<std::size_t>(PadAxis::Count)> kPadAxes = {
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
constexpr float kTriggerPulled = 0.5f;

bool isTrigger(PadAxis a) {
    return a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
}
}  // namespace

std::string_view Input::padButtonName(PadButton b) {
    return index(b) < kPadButtons.size() ? kPadButtons[index(b)] : std::string_view();
}

std::string_view Input::padAxisName(PadAxis a) {
    return index(a) < kPadAxes.size() ? kPadAxes[index(a)] : std::string_view();
}

// Matches the exact lower-case name; out is left untouched when nothing matches.
bool Input::padButtonByName(std::string_view name, PadButton& out) {
    for (std::size_t i = 0; i < kPadButtons.size(); ++i)
        if (kPadButtons[i] == name) {
            out = static_cast<PadButton>(i);
            return true;
        }
    return false;
}

bool Input::padAxisByName(std::string_view name, PadAxis& out) {
    for (std::size_t i = 0; i < kPadAxes.size(); ++i)
        if (kPadAxes[i] == name) {
            out = static_cast<PadAxis>(i);
            return true;
        }
    return false;
}

vec2 Input::padStick(bool left) const {
    const vec2 v(padAxes_[index(left ? PadAxis::LeftX : PadAxis::RightX)],
                 padAxes_[index(left ? PadAxis::LeftY : PadAxis::RightY)]);
    const float len = glm::length(v);
    // Also keeps the division by len below away from zero. A length of 0.6 becomes (0.6 - 0.2) /
    // 0.8 = 0.5 in the same direction, and a corner push longer than 1 is capped at 1.
    if (!(len > kPadDeadZone)) return vec2(0, 0);
    return v * (std::min(1.0f, (len - kPadDeadZone) / (1.0f - kPadDeadZone)) / len);
}

void Input::bindPadButton(PadButton b, std::string_view key, bool inMenus) {
    PadBinding pb;
    pb.button = b;
    pb.key = normalizeKey(key);
    pb.inMenus = inMenus;
    padBindings_.push_back(std::move(pb));
}

void Input::bindPadTrigger(PadAxis a, std::string_view key, bool inMenus) {
    PadBinding pb;
    pb.trigger = true;
    pb.axis = a;
    pb.key = normalizeKey(key);
    pb.inMenus = inMenus;
    padBindings_.push_back(std::move(pb));
}

// Presses and releases the keys that a button or trigger stands for. A key two bindings
// hold (a shoulder and a trigger both running) goes up only when the last lets go.
void Input::padBindings(bool trigger, int which, bool held) {
    for (PadBinding& b : padBindings_) {
        if (b.trigger != trigger ||
            (trigger ? static_cast<int>(b.axis) : static_cast<int>(b.button)) != which)
            continue;
        // The holding flag makes repeated calls harmless, as a trigger sends one for each axis
        // event. A press held back while navigating is not stored: a button must be pressed again
        // afterwards, while a trigger still pulled takes hold at its next event.
        if (held && !b.holding && (b.inMenus || !padNavigating_)) {
            b.holding = true;
            holdKey(b.key, kPad, true);
        } else if (!held && b.holding) {
            // Cleared before the search below, which would otherwise find this binding itself and
            // never release the key.
            b.holding = false;
            const bool other =
                std::any_of(padBindings_.begin(), padBindings_.end(),
                            [&](const PadBinding& o) { return o.holding && o.key == b.key; });
            if (!other) holdKey(b.key, kPad, false);
        }
    }
}

// Sets the up flags as real releases would, so the frame still sees them. Bindings sharing a key
// may release it twice; holdKey ignores the second.
void Input::padReleaseAll() {
    for (std::size_t i = 0; i < kButtons; ++i)
        if (padHeld_[i]) {
            padHeld_[i] = false;
            padUp_[i] = true;
        }
    padAxes_ = {};
    for (PadBinding& b : padBindings_)
        if (b.holding) {
            b.holding = false;
            holdKey(b.key, kPad, false);
        }
}

void Input::padEvent(const PadEvent& e) {
    if (observer_) observer_->pad(e);
    // Events of a pad nobody announced (a script without "pad added") bring it in.
    if (e.kind != PadEvent::Kind::Added && e.kind != PadEvent::Kind::Removed && padCount_ == 0) {
        padCount_ = 1;
        padAdded_ = true;
    }
    switch (e.kind) {
        case PadEvent::Kind::Added:
            ++padCount_;
            padAdded_ = true;
            break;
        case PadEvent::Kind::Removed:
            if (padCount_ == 0) break;
            padRemoved_ = true;
            // All pads share one state, so it is released only when the last pad goes; until then,
            // held buttons stay held.
            if (--padCount_ == 0) padReleaseAll();
            break;
        case PadEvent::Kind::Button: {
            const std::size_t i = index(e.button);
            // Repeats of the current state stop here, before they could set a down or up flag
            // again.
            if (i >= kButtons || padHeld_[i] == e.down) break;
            padHeld_[i] = e.down;
            (e.down ? padDown_ : padUp_)[i] = true;
            padBindings(false, static_cast<int>(i), e.down);
            break;
        }
        case PadEvent::Kind::Axis: {
            const std::size_t i = index(e.axis);
            if (i >= kAxes) break;
            // NaN would pass through clamp unchanged and stay in the axis, so it is read as
            // centred.
            float v = std::isnan(e.value) ? 0.0f : e.value;
            v = isTrigger(e.axis) ? std::clamp(v, 0.0f, 1.0f) : std::clamp(v, -1.0f, 1.0f);
            padAxes_[i] = v;
            // The pull must exceed the threshold: exactly 0.5 counts as released.
            if (isTrigger(e.axis)) padBindings(true, static_cast<int>(i), v > kTriggerPulled);
            break;
        }
    }
}

}  // namespace nw
