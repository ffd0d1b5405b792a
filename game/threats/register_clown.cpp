/*
 * Registers the clown and the safe zone that drives it, under their type names.
 */
#include "game/threats/register_clown.h"

#include "engine/core/registry.h"
#include "game/threats/ai_clown.h"
#include "game/threats/savezone.h"

namespace nw {

void registerClownComponents(ComponentRegistry& r) {
    r.add<ai_clown>("ai_clown");
    r.add<savezone>("savezone");
}

}  // namespace nw
