/*
 * Gives the three boards their shared prying behaviour and lets Doski watch for the moment all are
 * off. A trigger entry by the camera with Montbool set frees the board and raises its opendoor
 * flag. Doski polls the three flags each frame, so the boards may come off in any order.
 */
#include "game/world/Doski.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "game/world/Doski1.h"
#include "game/world/Doski2.h"
#include "game/world/openDoor.h"

namespace nw {

void DoskiBoard::onCreate() {
    rig = gameObject().getComponent<Rigidbody>();
    sourse = gameObject().getComponent<AudioSource>();
    if (!rig)
        engine().log().warn("board \"" + gameObject().name() + "\": no Rigidbody; it cannot fall");
}

void DoskiBoard::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    if (Montbool) {
        // A kinematic body ignores impulses, so this must come before addImpulse.
        if (rig) rig->setKinematic(false);
        if (sourse && !sourse->isPlaying()) sourse->play();
        opendoor = true;
        if (transform().parent()) transform().setParent(nullptr, true);
        if (rig) rig->addImpulse(transform().forward() * impulse_);
        start(offvalume(), "offvalume");
    }
    engine().log().debug("доска");
}

Sequence DoskiBoard::offvalume() {
    co_await wait(1.0f);
    // Cuts the creak one second after the push by volume; the source itself is not stopped.
    if (sourse) sourse->setVolume(0);
}

void Doski::describe(FieldTable<Doski>& t) {
    t.field("Montbool", &Doski::Montbool);
    t.field("opendoor", &Doski::opendoor);
    t.field("doska1", &Doski::doska1).required();
    t.field("doska2", &Doski::doska2).required();
    t.field("door", &Doski::door).required();
}

void Doski::update() {
    const auto* b1 = doska1 ? doska1->getComponent<Doski1>() : nullptr;
    const auto* b2 = doska2 ? doska2->getComponent<Doski2>() : nullptr;
    // Doski's own opendoor stands for the first board.
    if (b1 && b1->opendoor && b2 && b2->opendoor && opendoor)
        if (auto* d = door ? door->getComponent<openDoor>() : nullptr) d->doskiOn = false;
}

}  // namespace nw
