#include "game/world/register.h"

#include "engine/core/registry.h"

namespace nw {

void registerWorldComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace nw
