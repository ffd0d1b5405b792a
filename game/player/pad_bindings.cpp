#include "game/player/pad_bindings.h"

#include "engine/core/input.h"

namespace nw {

void bindGamepad(Input& in) {
    // Face buttons: the interface takes A and B while a screen it navigates is up.
    in.bindPadButton(PadButton::A, "e", false);       // take, drop and throw items; doors
    in.bindPadButton(PadButton::B, "c", false);       // crouch and stand up
    in.bindPadButton(PadButton::Y, "m", false);       // map
    in.bindPadButton(PadButton::Back, "tab", false);  // map
    // Run: held like "left shift", so the run starts as soon as the bar is full.
    in.bindPadButton(PadButton::RightShoulder, "left shift", false);
    in.bindPadButton(PadButton::LeftStick, "left shift", false);
    in.bindPadTrigger(PadAxis::RightTrigger, "left shift", false);
    // Pause, also on the pause screen itself: Start closes it again.
    in.bindPadButton(PadButton::Start, "escape", true);
}

}  // namespace nw
