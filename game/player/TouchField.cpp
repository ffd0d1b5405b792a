#include "game/player/TouchField.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace nw {

void TouchField::describe(FieldTable<TouchField>&) {
    // Every field is run-time state; nothing is authored.
}

void TouchField::onPointerDown(const PointerEvent& event) {
    Pressed = true;
    PointerId = event.pointerId;
    PointerOld = event.position;
}

void TouchField::onPointerUp(const PointerEvent&) {
    Pressed = false;
}

void TouchField::update() {
    if (!Pressed) {
        TouchDist = vec2(0, 0);
        return;
    }
    const Input& in = engine().input();
    // The press's own finger is followed, found by its id: the list holds the fingers in the
    // order they came down, so a place in it belongs to another finger once one before it
    // lifts (the view jumped, or turned with the joystick's thumb). A pointer that is no
    // current finger (the mouse is -1) follows the mouse.
    const auto& touches = in.touches();
    const auto own = std::find_if(touches.begin(), touches.end(),
                                  [this](const Touch& t) { return t.fingerId == PointerId; });
    const vec2 p = PointerId >= 0 && own != touches.end() ? own->position : in.mousePosition();
    TouchDist = p - PointerOld;
    PointerOld = p;
}

}  // namespace nw
