/*
 * Gives the door the open flag of the padlock that holds it.
 */
#include "game/world/openDoor.h"

#include "engine/core/game_object.h"
#include "game/world/zamok.h"

namespace nw {

void openDoor::describe(FieldTable<openDoor>& t) {
    describeDoor(t);
}

const bool* openDoor::padlockOpen() const {
    // The inherited field zamok hides the class of that name here, hence nw::zamok for the type.
    const nw::zamok* lock = zamok ? zamok->getComponent<nw::zamok>() : nullptr;
    return lock ? &lock->openzamok : nullptr;
}

}  // namespace nw
