#include "game/threats/register.h"

#include "engine/core/registry.h"

namespace nw {

void registerThreatComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace nw
