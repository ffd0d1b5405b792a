/*
 * Handles fuelling and the hint icons of the generator. Trigger entry either uses up a carried
 * canister or shows the icons, and exit sets the flag by which update fades them. The fuelled
 * state is kept in the cross's enabled flag, which running() reads for both this component and the
 * lever.
 */
#include "game/world/Generator.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/ui/ui.h"
#include "game/items/podbor.h"

namespace nw {

void Generator::describe(FieldTable<Generator>& t) {
    t.field("GeneratorImage", &Generator::GeneratorImage).required();
    t.field("Generatorcrest", &Generator::Generatorcrest).required();
    t.field("alpha", &Generator::alpha);
    t.field("alpha2", &Generator::alpha2);
    t.field("ghost", &Generator::ghost);
    t.field("Canistra", &Generator::Canistra).required();
    t.field("drop", &Generator::drop).required();
    t.field("sourse", &Generator::sourse);  // replaced on creation by the own source
    t.field("mat", &Generator::mat).required();
}

void Generator::onCreate() {
    if (mat) mat->setColor(kIdleColor);
    sourse = gameObject().getComponent<AudioSource>();
    if (!sourse)
        engine().log().warn("generator \"" + gameObject().name() +
                            "\": no AudioSource on its object, it runs silent");
}

bool Generator::running() const {
    // With a cross assigned, its enabled state alone decides and fuelled_ is ignored, so disabling
    // the cross from anywhere counts as fuelling.
    return Generatorcrest ? !Generatorcrest->enabled() : fuelled_;
}

void Generator::setIcons(float a) {
    // Red, green and blue are authored as 255 on the 0-to-1 scale: they draw as white.
    const Color c(255, 255, 255, a);
    if (GeneratorImage) GeneratorImage->setColor(c);
    if (Generatorcrest) Generatorcrest->setColor(c);
}

void Generator::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    auto* can = Canistra ? Canistra->getComponent<podborCanistra2>() : nullptr;
    if (Canistra && !can)
        engine().log().warnOnce(
            "Generator.Canistra:" + gameObject().id(),
            "generator \"" + gameObject().name() + "\": Canistra carries no podborCanistra2");
    // Being carried is what counts: a canister that exists but has takeDrop false leads to the
    // hint below.
    if (can && can->takeDrop) {
        if (sourse) sourse->play();
        Canistra->setActive(false);
        // The canister no longer counts as carried, so the next entry takes the hint branch
        // instead of fuelling again.
        can->takeDrop = false;
        fuelled_ = true;
        if (Generatorcrest) Generatorcrest->setEnabled(false);
        if (drop) drop->setEnabled(false);
        // Leaves before the hint code, so fuelling neither raises the icons nor resets the
        // material to the idle colour.
        return;
    }
    alpha = 1;
    // Overridden by the bright green on the next frame once fuelled (intended).
    if (mat) mat->setColor(kIdleColor);
    setIcons(1);
}

void Generator::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag("MainCamera")) ghost = true;
}

void Generator::update() {
    if (ghost) {
        alpha -= engine().time().deltaTime;
        setIcons(alpha);
    }
    // Comes after the icons are written, so the fade's last step leaves them fully transparent
    // before it stops.
    if (alpha <= 0) ghost = false;
    // Written every frame while running, which is why fuelling itself sets no colour.
    if (running() && mat) mat->setColor(kRunningColor);
}

}  // namespace nw
