/*
 * Stays idle until screamer is set, then turns its object toward clown a little every frame and
 * switches off the FPScontroller on the same object.
 */
#include "game/player/crimmer_script.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/player/FPScontroller.h"

namespace nw {

void crimmer_script::describe(FieldTable<crimmer_script>& t) {
    t.field("clown", &crimmer_script::clown).required();
    t.field("speed", &crimmer_script::speed);
    t.field("screamer", &crimmer_script::screamer);
}

void crimmer_script::update() {
    if (!screamer) return;
    Transform& self = transform();
    if (clown) {
        const vec3 to = clown->position() - self.position();
        // Coinciding positions give no direction to normalize, so the rotation is left alone.
        if (glm::dot(to, to) > 1e-12f) {
            const quat target = lookRotation(glm::normalize(to));
            self.setRotation(
                slerpClamped(self.rotation(), target, speed * engine().time().deltaTime));
        }
    }
    // The controls stay off for good; only a scene load brings them back.
    if (auto* c = gameObject().getComponent<FPScontroller>(); c && c->enabled()) {
        // Once disabled, the controller fails the enabled() test on later frames, which keeps the
        // catch from being logged every frame.
        c->setEnabled(false);
        if (EventLog* ev = engine().events())
            ev->playerCaught(clown ? clown->gameObject() : gameObject());
    }
}

}  // namespace nw
