/*
 * Turns the object toward its target's position on every update; without a target it logs a single
 * warning, keyed by the object's name, and leaves the rotation alone.
 */
#include "game/flow/sleshka2.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace nw {

void sleshka2::describe(FieldTable<sleshka2>& t) {
    t.field("target", &sleshka2::target).required();
}

void sleshka2::update() {
    if (!target) {
        engine().log().warnOnce("sleshka2.target." + gameObject().name(),
                                "sleshka2 on \"" + gameObject().name() + "\" has nothing to face");
        return;
    }
    transform().lookAt(target->transform().position());
}

}  // namespace nw
