#include "game/world/boxdamage.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

namespace nw {

void boxdamage::describe(FieldTable<boxdamage>& t) {
    t.field("damage", &boxdamage::damage);
    t.field("dam", &boxdamage::dam);
    t.field("destroy", &boxdamage::destroy);
    t.field("box", &boxdamage::box);
    t.field("thisbox", &boxdamage::thisbox);
}

void boxdamage::onCreate() {
    thisbox = gameObject().getComponent<Rigidbody>();
    box = gameObject().getComponent<AudioSource>();
    if (!thisbox)
        engine().log().warnOnce("boxdamage.body." + gameObject().name(),
                                "boxdamage on \"" + gameObject().name() +
                                    "\" has no Rigidbody; every collision counts as a hit");
    if (!box)
        engine().log().warnOnce(
            "boxdamage.source." + gameObject().name(),
            "boxdamage on \"" + gameObject().name() + "\" has no AudioSource; it breaks silently");
}

void boxdamage::playOnce(AudioClip* clip) {
    if (box && clip) box->playOneShot(clip);
}

void boxdamage::onCollisionEnter(const Collision&) {
    const vec3 v = thisbox ? thisbox->velocity() : vec3(0, 0, 0);
    // Only a box falling at 1 m/s or more along all three axes at once escapes the hit.
    if (v.x > -1 || v.y > -1 || v.z > -1) {
        damage -= kHitDamage;
        playOnce(dam);
    }
    // Intended: every collision while the broken box waits to go repeats the break.
    if (damage <= 0) {
        playOnce(destroy);
        transform().setPosition(vec3(0, -10, 0));
        start(destroyLater(), "destroyLater");
    }
}

Sequence boxdamage::destroyLater() {
    co_await wait(kDestroyDelay);
    scene().destroy(gameObject());
}

}  // namespace nw
