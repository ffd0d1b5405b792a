/*
 * Fills the given registry with the drawers, the zones and the notices, pairing each component
 * class with its name as text.
 */
#include "game/world/register_zones.h"

#include "engine/core/registry.h"
#include "game/world/Proval_podval.h"
#include "game/world/boxdamage.h"
#include "game/world/comod.h"
#include "game/world/exitToZone.h"

namespace nw {

void registerZoneComponents(ComponentRegistry& r) {
    r.add<comod>("comod");
    r.add<exitToZone>("exitToZone");
    r.add<Proval_podval>("Proval_podval");
    r.add<boxdamage>("boxdamage");
}

}  // namespace nw
