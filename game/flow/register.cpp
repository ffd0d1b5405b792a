/*
 * Registers seven component types, each under a string equal to its class name. A type added to
 * this group needs both its include and its own add line here.
 */
#include "game/flow/register.h"

#include "engine/core/registry.h"
#include "game/flow/Captions.h"
#include "game/flow/ControlsCover.h"
#include "game/flow/ScreenLayer.h"
#include "game/flow/TextMirror.h"
#include "game/flow/menu.h"
#include "game/flow/menuSettings.h"
#include "game/flow/pauseScript.h"

namespace nw {

void registerFlowComponents(ComponentRegistry& registry) {
    registry.add<menu>("menu");
    registry.add<menuSettings>("menuSettings");
    registry.add<pauseScript>("pauseScript");
    registry.add<TextMirror>("TextMirror");
    registry.add<ScreenLayer>("ScreenLayer");
    registry.add<Captions>("Captions");
    registry.add<ControlsCover>("ControlsCover");
}

}  // namespace nw
