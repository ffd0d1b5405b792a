/*
 * Turns its object each frame to face one of two targets, chosen by busscene, which a sequence
 * started in onCreate sets once.
 */
#include "game/flow/sleshka.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace nw {

void sleshka::describe(FieldTable<sleshka>& t) {
    t.field("target", &sleshka::target).required();
    t.field("targetBus", &sleshka::targetBus).required();
    t.field("busscene", &sleshka::busscene);
}

void sleshka::onCreate() {
    start(StartScene(), "StartScene");
}

Sequence sleshka::StartScene() {
    co_await wait(kOpening);
    busscene = true;
}

void sleshka::update() {
    GameObject* t = busscene ? target : targetBus;
    if (!t) {
        engine().log().warnOnce("sleshka.target." + gameObject().name(),
                                "sleshka on \"" + gameObject().name() + "\" has nothing to face");
        return;
    }
    const vec3 p = t->transform().position();
    // The point faced takes this object's own height, so the figure never tilts: at y 1 with a
    // target at y 4 it looks at y 1.
    transform().lookAt(vec3(p.x, transform().position().y, p.z));
}

}  // namespace nw
