#include "game/world/verevka.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/items/podbor.h"

namespace nw {

void verevka::describe(FieldTable<verevka>& t) {
    t.field("secator", &verevka::secator).required();
    t.field("SecatorImage", &verevka::SecatorImage).required();
    t.field("Secatorcrest", &verevka::Secatorcrest).required();
    t.field("alpha", &verevka::alpha);
    t.field("alpha2", &verevka::alpha2);
    t.field("ghost", &verevka::ghost);
    t.field("scvorAnim", &verevka::scvorAnim).required();
    t.field("ver", &verevka::ver).required();
    t.field("StartKey", &verevka::StartKey);
}

void verevka::onCreate() {
    sourse = gameObject().getComponent<AudioSource>();
}

void verevka::setIcons(float a) {
    const Color c(1, 1, 1, a);
    if (SecatorImage) SecatorImage->setColor(c);
    if (Secatorcrest) Secatorcrest->setColor(c);
}

void verevka::update() {
    if (ghost) {
        alpha -= engine().time().deltaTime;
        setIcons(alpha);
    }
    if (alpha <= 0) ghost = false;
}

void verevka::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    const auto* shears = secator ? secator->getComponent<podborSecator>() : nullptr;
    if (shears && shears->takeDrop) {
        // A second entry within the wait cuts again; the end state is the same (intended).
        if (sourse) sourse->play();
        start(startVer(), "startVer");
        if (scvorAnim) scvorAnim->setTrigger("scvorTrigger");
    } else {
        alpha = 1;
        setIcons(1);
    }
}

void verevka::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag("MainCamera")) ghost = true;
}

Sequence verevka::startVer() {
    co_await wait(kCutDelay);
    // The rope's own object goes first, which would stop this sequence at its next wait;
    // there is none, so the remaining steps still run.
    gameObject().setActive(false);
    StartKey = true;
    if (ver) ver->setActive(false);
}

}  // namespace nw
