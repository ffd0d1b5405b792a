#include "game/world/Well.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/ui/ui.h"
#include "game/items/podbor.h"

namespace nw {

void Well::describe(FieldTable<Well>& t) {
    t.field("Kran1", &Well::Kran1).required();
    t.field("KranCrest1", &Well::KranCrest1).required();
    t.field("alpha", &Well::alpha);
    t.field("alpha2", &Well::alpha2);
    t.field("ghost", &Well::ghost);
    t.field("KranObject", &Well::KranObject).required();
    t.field("sourse", &Well::sourse).required();
    t.field("wheel", &Well::wheel).required();
    t.field("KranAnimObject", &Well::KranAnimObject).required();
    t.field("anim1", &Well::anim1).required();
    t.field("anim2", &Well::anim2).required();
    t.field("anim3", &Well::anim3).required();
    t.field("water", &Well::water).required();
    t.field("offset", &Well::offset);
}

void Well::setIcons(float a) {
    // Red, green and blue are authored as 255 on the 0-to-1 scale: they draw as white.
    const Color c(255, 255, 255, a);
    if (Kran1) Kran1->setColor(c);
    if (KranCrest1) KranCrest1->setColor(c);
}

void Well::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    // Shown whatever is in the hand; fitting the crank hides them again at once (intended).
    alpha = 1;
    setIcons(1);

    auto* crank = KranObject ? KranObject->getComponent<podborKran>() : nullptr;
    if (KranObject && !crank)
        engine().log().warnOnce(
            "Well.KranObject:" + gameObject().id(),
            "well \"" + gameObject().name() + "\": KranObject carries no podborKran");
    // The well asks for takeKran, not takeDrop: a crank brought back by the fall-out
    // return is refused until it is dropped and taken again (intended).
    if (!crank || !crank->takeKran) return;

    KranObject->setActive(false);
    KranObject->transform().setParent(nullptr, true);
    crank->takeKran = false;
    crank->takeDrop = false;
    if (crank->drop) crank->drop->setEnabled(false);
    if (KranAnimObject) KranAnimObject->setActive(true);
    // For good: disabled, not faded, so no later entry shows them.
    if (KranCrest1) KranCrest1->setEnabled(false);
    if (Kran1) Kran1->setEnabled(false);
    if (sourse) sourse->play();
    start(startSound(), "startSound");
    if (anim1) anim1->setTrigger("trig1");
    if (anim2) anim2->setTrigger("trig2");
    if (anim3) anim3->setTrigger("trig3");
}

void Well::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag("MainCamera")) ghost = true;
}

Sequence Well::startSound() {
    co_await wait(kWheelDelay);
    if (sourse) sourse->playOneShot(wheel);
}

void Well::update() {
    if (ghost) {
        alpha -= engine().time().deltaTime;
        setIcons(alpha);
    }
    if (alpha <= 0) ghost = false;
    // The offset grows without bound (intended); with the game paused dt is 0.
    if (water) water->setTextureOffset("_MainTex", vec2(0, offset));
    offset += engine().time().deltaTime * kWaterScroll;
}

}  // namespace nw
