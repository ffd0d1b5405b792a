/*
 * Looks up the open flag of the zamok2 padlock holding this door.
 */
#include "game/world/openDoor2.h"

#include "engine/core/game_object.h"
#include "game/world/zamok2.h"

namespace nw {

void openDoor2::describe(FieldTable<openDoor2>& t) {
    describeDoor(t);
}

const bool* openDoor2::padlockOpen() const {
    const zamok2* lock = zamok ? zamok->getComponent<zamok2>() : nullptr;
    // Points into the padlock component itself, so a later change of openzamok shows through it.
    return lock ? &lock->openzamok : nullptr;
}

}  // namespace nw
