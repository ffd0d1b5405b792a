/*
 * Enters the player components in the registry, each under a string equal to its class name;
 * bunker is declared in SitScript.h, so it has no include of its own.
 */
#include "game/player/register.h"

#include "engine/core/registry.h"
#include "game/player/FPScontroller.h"
#include "game/player/HandZanyato.h"
#include "game/player/SitScript.h"
#include "game/player/TouchField.h"
#include "game/player/crimmer_script.h"

namespace nw {

void registerPlayerComponents(ComponentRegistry& r) {
    r.add<FPScontroller>("FPScontroller");
    r.add<TouchField>("TouchField");
    r.add<SitScript>("SitScript");
    r.add<bunker>("bunker");
    r.add<HandZanyato>("HandZanyato");
    r.add<crimmer_script>("crimmer_script");
}

}  // namespace nw
