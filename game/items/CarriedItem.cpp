#include "game/items/CarriedItem.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/player/HandZanyato.h"

namespace nw {

void CarriedItem::onCreate() {
    rig = gameObject().getComponent<Rigidbody>();
    col = gameObject().getComponent<Collider>();
    takeAudio = gameObject().getComponent<AudioSource>();
    if (!rig || !col || !takeAudio)
        engine().log().warn("carried item \"" + gameObject().name() +
                            "\": needs a Rigidbody, a collider and an AudioSource on its object");
    if (col) col->setContactOffset(kContactOffset);
}

bool CarriedItem::heldCheck(GameObject* obj, const Component* member, const char* field) const {
    if (member) return true;
    if (!obj) return false;  // that item is not in this level
    engine().log().warnOnce(
        "item-ref:" + gameObject().name() + ":" + field,
        "carried item \"" + gameObject().name() + "\": `" + field + "` " + "names \"" +
            obj->name() + "\", which carries no matching item; it never counts as in the hand");
    return false;
}

void CarriedItem::setHint(Image* img, bool on) {
    if (img) img->setEnabled(on);
}
void CarriedItem::setHint(Text* txt, bool on) {
    if (txt) txt->setEnabled(on);
}

void CarriedItem::setBusyCue(bool on) {
    if (auto* h = zanyato ? zanyato->getComponent<HandZanyato>() : nullptr) h->ghost = on;
}

void CarriedItem::detachKeepingWorld() {
    transform().setParent(nullptr, true);
}
void CarriedItem::setWorldEuler(vec3 angles) {
    transform().setEulerAngles(angles);
}
void CarriedItem::setLocalScale(float s) {
    transform().setLocalScale(vec3(s));
}

void CarriedItem::hold(float dt) {
    Transform& self = transform();
    // On the first frame in the hand the pose is set before the item becomes a child of
    // the hand point, so the pose shows from the second frame on (intended).
    if (pose_) self.setLocalEulerAngles(*pose_);
    if (handling_ == ItemHandling::A && rig) rig->setKinematic(true);
    if (rig) rig->setDetectCollisions(false);
    if (!player) return;
    if (self.parent() != player) self.setParent(player, true);
    const float t = std::clamp(dt * kGlideRate, 0.0f, 1.0f);
    const vec3 old = self.position();
    self.setPosition(old + (player->position() - old) * t);
}

void CarriedItem::release() {
    switch (handling_) {
        case ItemHandling::A:
            detachKeepingWorld();
            if (rig) {
                rig->setKinematic(false);
                rig->setDetectCollisions(true);
            }
            break;
        case ItemHandling::B:
        case ItemHandling::C:
            // Only a drop detaches these; until their first take they keep their authored
            // parent.
            if (rig) rig->setDetectCollisions(true);
            break;
    }
}

void CarriedItem::update() {
    const float dt = engine().time().deltaTime;

    // 1. Hold or release.
    if (handling_ == ItemHandling::B && rig) rig->setKinematic(!comod);
    if (takeDrop)
        hold(dt);
    else
        release();

    // 2. Fall-out return: back into the hand with only the drop button shown.
    if (transform().position().y < kFallOutY) {
        takeDrop = true;
        setHint(drop, true);
    }

    // 3. Throw pulse: one impulse per frame while it lasts, so its strength grows with
    // the frame rate (intended). Frames in which no time passes (the pause) give none: the
    // pulse's end waits in game time, and a pause during a throw would otherwise add an
    // impulse every paused frame and hurl the item far off once play goes on.
    if (puls && dt > 0) {
        if (EventLog* ev = engine().events(); ev && !pulsedLastFrame_)
            ev->item(gameObject(), "thrown");
        start(offpuls(), "offpuls");
        if (rig && player) rig->addImpulse(player->forward() * kThrowImpulse);
    }
    pulsedLastFrame_ = puls;

    // 4 and 5. Keyboard take and drop. sitPC turns true a frame after a take, so the
    // press that takes never drops in the same frame. Not while paused: the pause has taken
    // the take and drop buttons away, and the hand stays as the player left it.
    if (engine().time().stopped()) return;
    Input& in = engine().input();
    if (in.getKeyDown("e") && e && e->enabled() && !sitPC) TakeBolt();
    if (in.getKeyDown("e") && sitPC) DropBolt();
}

void CarriedItem::TakeBolt() {
    takeFirst();
    if (takeAudio) takeAudio->play();
    setHint(drop, true);
    takeDrop = true;
    setHint(take, false);
    takeAfterHide();
    setHint(e, false);
    sound = 0;
    takeAfterReset();
    start(bolt_Cour(), "bolt_Cour");
    takeLast();
    if (EventLog* ev = engine().events()) ev->item(gameObject(), "taken");
}

void CarriedItem::DropBolt() {
    dropFirst();
    if (sound == 0 && takeAudio && dropAudio) takeAudio->playOneShot(dropAudio);
    sound = sound + 1;
    puls = true;
    setHint(drop, false);
    takeDrop = false;
    dropRelease();
    start(bolt_Cour2(), "bolt_Cour2");
    dropLast();
    if (EventLog* ev = engine().events()) ev->item(gameObject(), "dropped");
}

void CarriedItem::dropRelease() {
    if (rig) rig->setKinematic(true);
}

void CarriedItem::onTriggerEnter(Collider& other) {
    if (other.gameObject().compareTag("MainCamera")) {
        if (busy()) {
            setBusyCue(true);
        } else if (offered()) {
            setHint(take, true);
            setHint(e, true);
        }
    }
    enterExtra(other);
}

void CarriedItem::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    setHint(take, false);
    setBusyCue(false);
    setHint(e, false);
}

Sequence CarriedItem::offpuls() {
    co_await wait(kPulseTime);
    puls = false;
}

Sequence CarriedItem::bolt_Cour() {
    co_await wait(0);
    sitPC = true;
}

Sequence CarriedItem::bolt_Cour2() {
    co_await wait(0);
    sitPC = false;
}

}  // namespace nw
