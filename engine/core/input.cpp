#include "engine/core/input.h"

#include <algorithm>
#include <cctype>

namespace nw {

std::string Input::normalizeKey(std::string_view name) {
    std::string s;
    for (char ch : name) s += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (s == "lshift" || s == "left_shift" || s == "shift") return "left shift";
    if (s == "rshift" || s == "right_shift") return "right shift";
    if (s == "esc") return "escape";
    if (s == "enter") return "return";
    if (s == "spacebar") return "space";
    return s;
}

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
    Key* k = find(name);
    if (!k) {
        keys_.push_back(Key{name});
        k = &keys_.back();
    }
    if (down && !k->held) {
        k->held = true;
        k->down = true;
    } else if (!down && k->held) {
        k->held = false;
        k->up = true;
    }
}

void Input::touchEvent(int id, TouchPhase phase, vec2 pos) {
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [id](const Touch& t) { return t.fingerId == id; });
    if (phase == TouchPhase::Began) {
        if (it != touches_.end()) {
            it->position = pos;
            return;
        }
        touches_.push_back(Touch{id, pos, {0, 0}, TouchPhase::Began});
        return;
    }
    if (it == touches_.end()) return;
    it->deltaPosition += pos - it->position;
    it->position = pos;
    if (phase == TouchPhase::Ended) {
        if (it->phase == TouchPhase::Began)
            pendingEnd_.push_back(id);  // let the frame see it begin first
        else
            it->phase = TouchPhase::Ended;
    } else if (it->phase != TouchPhase::Began) {
        it->phase = TouchPhase::Moved;
    }
}

void Input::mouseButton(int b, bool down) {
    if (b < 0 || b >= 3) return;
    if (down && !mouseHeld_[b]) mouseDown_[b] = true;
    if (!down && mouseHeld_[b]) mouseUp_[b] = true;
    mouseHeld_[b] = down;
}

float Input::axisTarget(bool negative, bool positive) const {
    return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
}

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
    for (Key& k : keys_)
        if (k.held) {
            k.held = false;
            k.up = true;
        }
    for (Touch& t : touches_) t.phase = TouchPhase::Ended;
    for (int b = 0; b < 3; ++b) mouseButton(b, false);
}

}  // namespace nw
