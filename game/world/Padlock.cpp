#include "game/world/Padlock.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "game/world/zamok.h"
#include "game/world/zamok2.h"

namespace nw {

template <class T>
void Padlock::describePadlock(FieldTable<T>& t) {
    t.field("zamokRig", &T::zamokRig);
    t.field("zamokcol", &T::zamokcol);
    t.field("key", &T::key);
    t.field("openzamok", &T::openzamok);
    t.field("lockAnim", &T::lockAnim);
    t.field("openSound", &T::openSound);
}
template void Padlock::describePadlock<zamok>(FieldTable<zamok>&);
template void Padlock::describePadlock<zamok2>(FieldTable<zamok2>&);

void Padlock::onCreate() {
    zamokRig = gameObject().getComponent<Rigidbody>();
    zamokcol = gameObject().getComponent<Collider>();
    openSound = gameObject().getComponent<AudioSource>();
    if (!zamokRig || !zamokcol)
        engine().log().warn("padlock \"" + gameObject().name() +
                            "\": needs a Rigidbody and a collider on its object");
    if (zamokcol) zamokcol->setContactOffset(kContactOffset);
    if (zamokRig) zamokRig->setKinematic(true);  // held in place until it opens
}

void Padlock::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera") || !keyInHand()) return;
    // Released to the simulation: it falls away from the door.
    if (zamokRig) {
        zamokRig->setKinematic(false);
        zamokRig->setDetectCollisions(true);
    }
    if (lockAnim) lockAnim->setTrigger("triggerAnimLock");
    if (openSound) openSound->play();
    start(offvalume(), "offvalume");
    // Every later approach with the key fires the trigger again and starts another
    // offvalume; the lock stays open (intended).
    if (EventLog* ev = engine().events(); ev && !openzamok) ev->padlockOpened(gameObject());
    openzamok = true;
}

Sequence Padlock::offvalume() {
    co_await wait(2.0f);
    if (openSound) openSound->setVolume(0);
}

}  // namespace nw
