#pragma once
// The use key: "e" on the keyboard, A on a gamepad (which stands for "e"). Besides taking
// items and working doors, it works any control of the level whose on-screen button shows
// (opening a drawer, the lever, the candy), as a tap on that button does, so that a player without
// a touch screen or a mouse can do everything a finger can. Not while the game is stopped:
// the control would move behind the pause panel.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace nw {

inline bool useKeyWorks(Engine& e, const Image* button) {
    return button && button->isActiveAndEnabled() && e.input().getKeyDown("e") &&
           !e.time().stopped();
}

}  // namespace nw
