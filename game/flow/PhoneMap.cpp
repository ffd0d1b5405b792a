/*
 * Raises and lowers the phone. `MapOn` and `MapOff` mirror each other: each sets the animator's
 * boolean, swaps which of the two buttons is enabled, and passes the new state to the player
 * through setPlayerMap().
 */
#include "game/flow/PhoneMap.h"

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "game/player/FPScontroller.h"

namespace nw {

void PhoneMap::describe(FieldTable<PhoneMap>& t) {
    t.field("MapAnim", &PhoneMap::MapAnim).required();
    t.field("thisMapOn", &PhoneMap::thisMapOn).required();
    t.field("MapOffing", &PhoneMap::MapOffing).required();
    t.field("player", &PhoneMap::player).required();
    t.operation("MapOn", &PhoneMap::MapOn);
    t.operation("MapOff", &PhoneMap::MapOff);
}

void PhoneMap::setPlayerMap(float state) {
    // Looked up on each call, not cached. A null player and a player without the component both
    // end in the same warning, logged under a key that includes this object's name.
    FPScontroller* fps = player ? player->getComponent<FPScontroller>() : nullptr;
    if (fps)
        fps->mapActiv = state;
    else
        engine().log().warnOnce(
            "PhoneMap.player." + gameObject().name(),
            "PhoneMap on \"" + gameObject().name() + "\": the player has no FPScontroller");
}

void PhoneMap::MapOn() {
    if (MapAnim) MapAnim->setBool("MapBool", true);
    if (MapOffing) MapOffing->setEnabled(true);
    if (thisMapOn) thisMapOn->setEnabled(false);
    setPlayerMap(1);
}

void PhoneMap::MapOff() {
    if (MapAnim) MapAnim->setBool("MapBool", false);
    if (MapOffing) MapOffing->setEnabled(false);
    if (thisMapOn) thisMapOn->setEnabled(true);
    setPlayerMap(2);
}

}  // namespace nw
