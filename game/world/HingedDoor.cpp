/*
 * Swings a door between a closed and an open pose that are fixed at creation. The trigger volume
 * enables the button and the key hint while the camera is inside, and update accepts the key only
 * while that hint is enabled. Key and button both end in OnClickDoor, which decides from the lock
 * flags whether toggle flips `open` or rattle plays. Neither of those moves the door: update eases
 * the rotation toward the pose `open` selects, so the state changes at once and the motion follows
 * over later frames.
 */
#include "game/world/HingedDoor.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/world/openDoor.h"
#include "game/world/openDoor2.h"

namespace nw {

template <class T>
void HingedDoor::describeDoor(FieldTable<T>& t) {
    t.field("smooth", &T::smooth);
    t.field("open", &T::open);
    t.field("opendoor", &T::opendoor);
    t.field("defaultdoor", &T::defaultdoor);
    t.field("DoorOpen", &T::DoorOpen);
    t.field("Gradus", &T::Gradus);
    t.field("doorSound", &T::doorSound);
    t.field("doorCloseSound", &T::doorCloseSound);
    t.field("doorLock", &T::doorLock);
    t.field("doorActive", &T::doorActive);
    t.field("e", &T::e);
    t.field("sitPC", &T::sitPC);
    t.field("sound", &T::sound);
    t.field("zamok", &T::zamok);
    t.field("zamokdoorOn", &T::zamokdoorOn);
    t.field("doskiOn", &T::doskiOn);
    t.field("alldoski", &T::alldoski);
    t.operation("OnClickDoor", &T::OnClickDoor);
}
// The template body is visible only in this source file, so each door type needs its instantiation
// here to link.
template void HingedDoor::describeDoor<openDoor>(FieldTable<openDoor>&);
template void HingedDoor::describeDoor<openDoor2>(FieldTable<openDoor2>&);

void HingedDoor::onCreate() {
    const vec3 closed = transform().localEulerAngles();
    defaultdoor = closed;
    // The current rotation is taken as closed even if `open` is authored true. A closed yaw of 180
    // with Gradus 90 opens to 270 for sign +1 and to 90 for -1.
    opendoor = {closed.x, closed.y + swingSign_ * Gradus, closed.z};
    doorSound = gameObject().getComponent<AudioSource>();
    if (!doorSound)
        engine().log().warn("door \"" + gameObject().name() +
                            "\": no AudioSource on its object; it swings silently");
}

void HingedDoor::update() {
    // Eases the Euler triple (read back in 0..360) toward the target every frame, open or
    // shut, so a press mid-swing turns the door back from where it is.
    const float t = clamp01(engine().time().deltaTime * smooth);
    // With smooth 5, a 0.02 s frame gives t = 0.1, while a 0.25 s frame gives 1.25, clamped to 1
    // so a long frame cannot overshoot.
    transform().setLocalEulerAngles(slerpVector(transform().localEulerAngles(), target(), t));

    // Not while paused: the door would swing behind the pause panel.
    if (engine().input().getKeyDown("e") && e && e->enabled() && !sitPC &&
        !engine().time().stopped())
        OnClickDoor();
}

void HingedDoor::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    if (DoorOpen) DoorOpen->setEnabled(true);
    engine().log().debug("roflan");
    if (e) e->setEnabled(true);
}

void HingedDoor::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    if (DoorOpen) DoorOpen->setEnabled(false);
    if (e) e->setEnabled(false);
}

void HingedDoor::toggle(bool resetSound) {
    if (open) {
        if (doorSound) doorSound->playOneShot(doorCloseSound);
        open = false;
    } else {
        if (doorSound) doorSound->play();
        open = true;
        if (resetSound) sound = 0;
    }
    // Sent after the flip, so the log receives the new state.
    if (EventLog* ev = engine().events()) ev->door(gameObject(), open);
}

// The rattle is a one-shot, which does not count as playing: only the door's own opening
// clip holds it back (intended).
void HingedDoor::rattle() {
    if (doorSound && !doorSound->isPlaying()) doorSound->playOneShot(doorLock);
}

void HingedDoor::OnClickDoor() {
    if (!zamokdoorOn && !doskiOn) toggle(true);
    if (zamokdoorOn) {
        // Three outcomes: null for no matching padlock, false for one still locked, true for one
        // opened.
        const bool* padlock = padlockOpen();
        if (!padlock)
            engine().log().warnOnce(
                "door-padlock:" + gameObject().name(),
                "door \"" + gameObject().name() +
                    "\": zamokdoorOn is set but `zamok` names no matching padlock; it stays shut");
        if (padlock && *padlock) {
            toggle(false);
        } else {
            engine().log().debug("close");
            rattle();
        }
    }
    if (doskiOn) rattle();
}

}  // namespace nw
