#pragma once
// The game's controls on a gamepad: which buttons stand for which keys. The sticks need no
// binding: the left one moves the on-screen joystick's value, the right one looks.

namespace nw {
class Input;
void bindGamepad(Input& input);
}  // namespace nw
