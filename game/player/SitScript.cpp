/*
 * Crouching runs as two exclusive modes: SitUpp sets sitdown, SitDownn sets sitbool, and update
 * eases the capsule toward the height of the mode that is set. The key "c" and the registered
 * operations reach the same two methods, which also swap the buttons and set walk speed and
 * footstep volume. The bunker component writes only flags from its trigger events; update reads
 * them on later frames to choose the height. Sit goes to the controller on player, while
 * speedMovie goes to the one on this object.
 */
#include "game/player/SitScript.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/player/FPScontroller.h"

namespace nw {

namespace {
// Both rates are shares of the remaining height difference per second, not metres per second, so
// the capsule slows as it nears its target.
constexpr float kGrowRate = 5.0f;
constexpr float kShrinkRate = 3.0f;
constexpr float kCrouchWalk = 2.0f;  // written on crouching; lasts until the next frame
constexpr float kStandWalk = 3.7f;
constexpr float kCrouchVolume = 0.2f;
constexpr float kStandVolume = 0.055f;

void show(Image* img, bool on) {
    if (img) img->setEnabled(on);
}
}  // namespace

void SitScript::describe(FieldTable<SitScript>& t) {
    t.field("SitDown", &SitScript::SitDown).required();
    t.field("SitUp", &SitScript::SitUp).required();
    t.field("sitbool", &SitScript::sitbool);
    t.field("sitdown", &SitScript::sitdown);
    t.field("speedAnim", &SitScript::speedAnim);
    t.field("bunker", &SitScript::bunker);
    t.field("player", &SitScript::player).required();
    t.field("sitPC", &SitScript::sitPC);
    t.operation("SitUpp", &SitScript::SitUpp);
    t.operation("SitDownn", &SitScript::SitDownn);
}

FPScontroller* SitScript::controller() const {
    return player ? player->getComponent<FPScontroller>() : nullptr;
}

void SitScript::onCreate() {
    sit = gameObject().getComponent<CharacterController>();
    value = gameObject().getComponent<AudioSource>();
    if (!sit)
        engine().log().warn("SitScript on \"" + gameObject().name() +
                            "\": no CharacterController; crouching changes nothing");
    if (!controller())
        engine().log().warn("SitScript on \"" + gameObject().name() +
                            "\": `player` carries no FPScontroller");
    // Start standing: both actions in this order leave the crouch button shown.
    SitUpp();
    SitDownn();
}

void SitScript::SitUpp() {
    show(SitUp, false);
    show(SitDown, true);
    sitbool = false;
    sitdown = true;
    if (auto* c = gameObject().getComponent<FPScontroller>()) c->speedMovie = kCrouchWalk;
    if (value) value->setVolume(kCrouchVolume);
    start(sitPC_Cour(), "sitPC_Cour");
}

void SitScript::SitDownn() {
    show(SitUp, true);
    show(SitDown, false);
    sitbool = true;
    sitdown = false;
    if (auto* c = gameObject().getComponent<FPScontroller>()) c->speedMovie = kStandWalk;
    if (value) value->setVolume(kStandVolume);
    start(sitPC_Cour2(), "sitPC_Cour2");
}

// Defers the write so that the second "c" test in update still sees the old sitPC; set directly in
// SitUpp, one press would crouch and stand up in the same frame.
Sequence SitScript::sitPC_Cour() {
    co_await wait(0);
    sitPC = true;
}

Sequence SitScript::sitPC_Cour2() {
    co_await wait(0);
    sitPC = false;
}

void SitScript::approach(float target, float rate, float dt) {
    if (!sit) return;
    // The cap makes a long frame land on the target instead of overshooting it. Shrinking from 3.0
    // to 1.5 at rate 3 with dt 0.02, t is 0.06 and the height becomes 2.91.
    const float t = std::min(rate * dt, 1.0f);
    const float h = sit->getHeight();
    sit->setHeight(h + (target - h) * t);
}

void SitScript::update() {
    const float dt = engine().time().deltaTime;
    Input& in = engine().input();
    // One press does only one of the two: sitPC changes a frame later (intended).
    if (in.getKeyDown("c") && !sitPC) SitUpp();
    if (in.getKeyDown("c") && sitPC) SitDownn();

    FPScontroller* fp = controller();
    if (sitbool) {
        if (bunker) {
            sitbool = false;  // standing up is cancelled; the height stays
        } else {
            if (fp) fp->Sit = false;
            approach(kStandHeight, kGrowRate, dt);
        }
    }
    if (sitdown) {
        if (bunker) {
            approach(kBunkerHeight, kShrinkRate, dt);
        } else {
            if (fp) fp->Sit = true;
            approach(kCrouchHeight, kShrinkRate, dt);
        }
    }
    // Neither mode is set after a bunker has cleared sitbool above. Once the volume is left, this
    // branch restores full height without another key press.
    if (!bunker && !sitdown && !sitbool) approach(kStandHeight, kGrowRate, dt);
}

void bunker::describe(FieldTable<bunker>& t) {
    t.field("sitPlayer", &bunker::sitPlayer).required();
}

void bunker::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player") || !sitPlayer) return;
    if (auto* s = sitPlayer->getComponent<SitScript>()) s->bunker = true;
}

void bunker::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag("Player") || !sitPlayer) return;
    if (auto* s = sitPlayer->getComponent<SitScript>()) s->bunker = false;
    // The branch of update that regrows the capsule after a cancelled stand-up does not touch Sit,
    // so it is cleared here. If sitdown still holds, update sets it again.
    if (auto* c = sitPlayer->getComponent<FPScontroller>()) c->Sit = false;
}

}  // namespace nw
