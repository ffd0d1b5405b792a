/*
 * Turns the player's entering and leaving of a trigger volume into the clown's save flag. Both
 * callbacks go through setSave, which looks the clown up at each event.
 */
#include "game/threats/savezone.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "game/threats/ai_clown.h"

namespace nw {

void savezone::describe(FieldTable<savezone>& t) {
    t.field("Salli", &savezone::Salli).required();
}

void savezone::setSave(Collider& other, bool on) {
    // Only the player's body counts, not the camera's collider nor the clown.
    if (!other.gameObject().compareTag("Player")) return;
    ai_clown* clown = Salli ? Salli->getComponent<ai_clown>() : nullptr;
    if (!clown) {
        engine().log().warnOnce("savezone.Salli:" + gameObject().id(),
                                "safe zone \"" + gameObject().name() +
                                    "\": Salli carries no ai_clown; the zone does nothing");
        return;
    }
    // ai_clown::update acts on this flag only within 3 units, so setting it does not stop a
    // distant clown.
    clown->save = on;
}

void savezone::onTriggerEnter(Collider& other) {
    setSave(other, true);
}
void savezone::onTriggerExit(Collider& other) {
    setSave(other, false);
}

}  // namespace nw
