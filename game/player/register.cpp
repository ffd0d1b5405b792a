#include "game/player/register.h"

#include "engine/core/registry.h"

namespace nw {

void registerPlayerComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace nw
