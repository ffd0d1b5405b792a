/*
 * Swaps the intact floor for the broken one when the player enters. The flag is tested only on
 * entry, so arming it around a player already inside changes nothing until re-entry.
 */
#include "game/world/Proval_podval.h"

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

namespace nw {

void Proval_podval::describe(FieldTable<Proval_podval>& t) {
    t.field("pol", &Proval_podval::pol).required();
    t.field("pol_dirka", &Proval_podval::pol_dirka).required();
    t.field("startbreak", &Proval_podval::startbreak);
}

void Proval_podval::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player") || !startbreak) return;
    if (pol) pol->setActive(false);
    if (pol_dirka) pol_dirka->setActive(true);
}

}  // namespace nw
