#include "engine/core/registry.h"
#include "game/flow/register.h"

namespace nw {

void registerChapterEndComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace nw
