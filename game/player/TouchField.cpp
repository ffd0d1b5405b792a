#include "game/player/TouchField.h"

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
    // A pointer id that is no index into this frame's touch list (the mouse is -1) follows
    // the mouse.
    const vec2 p = PointerId >= 0 && PointerId < in.touchCount()
                       ? in.touches()[static_cast<std::size_t>(PointerId)].position
                       : in.mousePosition();
    TouchDist = p - PointerOld;
    PointerOld = p;
}

}  // namespace nw
