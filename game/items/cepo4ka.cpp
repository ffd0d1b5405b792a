/*
 * Opens the chain within a single trigger entry, provided podborBolt has set the bolt flag before
 * the camera comes in.
 */
#include "game/items/cepo4ka.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

namespace nw {

void cepo4ka::describe(FieldTable<cepo4ka>& t) {
    t.field("cepo4ka1", &cepo4ka::cepo4ka1).required();
    t.field("zamok", &cepo4ka::zamok).required();
    t.field("bolt", &cepo4ka::bolt);
    t.field("anim", &cepo4ka::anim).required();
}

void cepo4ka::onCreate() {
    aud = gameObject().getComponent<AudioSource>();
    col = gameObject().getComponent<Collider>();
}

void cepo4ka::onTriggerEnter(Collider& other) {
    // Only an entry made with the bolt already in the hand opens the chain.
    if (!bolt || !other.gameObject().compareTag("MainCamera")) return;
    if (aud) aud->play();
    if (cepo4ka1) cepo4ka1->setActive(false);
    if (zamok) zamok->setKinematic(false);
    if (anim) anim->setTrigger("GoalT");
    // Switching this collider off keeps later entries through it from opening the chain again; the
    // bolt flag stays true, so it would not stop them.
    if (col) col->setEnabled(false);
}

}  // namespace nw
