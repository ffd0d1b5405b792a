#include "game/items/register.h"

#include "engine/core/registry.h"

namespace nw {

void registerItemComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace nw
