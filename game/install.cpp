#include "game/install.h"

#include "engine/core/engine.h"
#include "game/flow/register.h"
#include "game/items/register.h"
#include "game/player/register.h"
#include "game/presentation/register.h"
#include "game/threats/register.h"
#include "game/world/register.h"

namespace nw {

void installGame(Engine& engine) {
    ComponentRegistry& r = engine.registry();
    registerPresentationComponents(r);
    registerPlayerComponents(r);
    registerItemComponents(r);
    registerWorldComponents(r);
    registerThreatComponents(r);
    registerFlowComponents(r);
    registerChapterEndComponents(r);
}

}  // namespace nw
