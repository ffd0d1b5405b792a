/*
 * Registers nine component types for the map, the cutscene and related screens, each under a
 * string equal to its class name. The function keeps no state; everything it does ends up in the
 * registry passed in.
 */
#include "game/flow/register_screens_extra.h"

#include "engine/core/registry.h"
#include "game/flow/ActivateAfter.h"
#include "game/flow/MapMarker.h"
#include "game/flow/Mapp.h"
#include "game/flow/PhoneMap.h"
#include "game/flow/catscenes.h"
#include "game/flow/sleshka.h"
#include "game/flow/sleshka2.h"
#include "game/flow/startScreen.h"
#include "game/flow/timer.h"

namespace nw {

void registerMapAndCutsceneComponents(ComponentRegistry& r) {
    r.add<ActivateAfter>("ActivateAfter");
    r.add<MapMarker>("MapMarker");
    r.add<Mapp>("Mapp");
    r.add<PhoneMap>("PhoneMap");
    r.add<catscenes>("catscenes");
    r.add<sleshka>("sleshka");
    r.add<sleshka2>("sleshka2");
    r.add<startScreen>("startScreen");
    r.add<timer>("timer");
}

}  // namespace nw
