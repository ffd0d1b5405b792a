/*
 * Adds the doors and their padlocks to the caller's registry, each class under a string equal to
 * its own name.
 */
#include "game/world/register.h"

#include "engine/core/registry.h"
#include "game/world/openDoor.h"
#include "game/world/openDoor2.h"
#include "game/world/zamok.h"
#include "game/world/zamok2.h"

namespace nw {

void registerWorldComponents(ComponentRegistry& r) {
    r.add<openDoor>("openDoor");
    r.add<openDoor2>("openDoor2");
    r.add<zamok>("zamok");
    r.add<zamok2>("zamok2");
}

}  // namespace nw
