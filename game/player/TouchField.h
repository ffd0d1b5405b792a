#pragma once
// The touch-look area: follows the pointer that pressed on it and reports how far it moved
// since the previous frame, in screen pixels.
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace nw {

class TouchField : public Component {
  public:
    vec2 TouchDist{0, 0};   // pointer movement since the previous frame, pixels; 0 unpressed
    vec2 PointerOld{0, 0};  // pointer position at the previous frame, pixels
    bool Pressed = false;   // a press on the area is in progress

    static void describe(FieldTable<TouchField>& t);

    void onPointerDown(const PointerEvent& event) override;
    void onPointerUp(const PointerEvent& event) override;
    void update() override;

  protected:
    int PointerId = 0;  // pointer id of the press: -1 mouse, touches from 0
};

}  // namespace nw
