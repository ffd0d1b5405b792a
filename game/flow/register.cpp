#include "game/flow/register.h"

#include "engine/core/registry.h"

namespace nw {

void registerFlowComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace nw
