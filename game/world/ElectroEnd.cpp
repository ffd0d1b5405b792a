/*
 * Runs the lever: trigger entry checks the generator and shows either the crossed hint or the
 * lever button, and exit hides the button and starts the icons fading. A press, by key or through
 * the registered operation, reaches EnableRichag, which acts at once on the lever and the chapter
 * end and leaves the car and bridge to a delayed sequence.
 */
#include "game/world/ElectroEnd.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/flow/car.h"
#include "game/player/use_key.h"
#include "game/world/Generator.h"

namespace nw {

void ElectroEnd::describe(FieldTable<ElectroEnd>& t) {
    t.field("generator", &ElectroEnd::generator).required();
    t.field("ElectroImage", &ElectroEnd::ElectroImage).required();
    t.field("Electrocrest", &ElectroEnd::Electrocrest).required();
    t.field("alpha", &ElectroEnd::alpha);
    t.field("alpha2", &ElectroEnd::alpha2);
    t.field("ghost", &ElectroEnd::ghost);
    t.field("enableElectro", &ElectroEnd::enableElectro).required();
    t.field("sourse", &ElectroEnd::sourse);  // replaced on creation by the own source
    t.field("richag", &ElectroEnd::richag).required();
    t.field("Most", &ElectroEnd::Most).required();
    t.field("carSound", &ElectroEnd::carSound).required();
    t.field("CarAnim", &ElectroEnd::CarAnim).required();
    t.field("car", &ElectroEnd::car).required();
    t.operation("EnableRichag", &ElectroEnd::EnableRichag);
}

void ElectroEnd::onCreate() {
    sourse = gameObject().getComponent<AudioSource>();
    if (!sourse)
        engine().log().warn("lever \"" + gameObject().name() +
                            "\": no AudioSource on its object, it moves silently");
}

void ElectroEnd::setIcons(float a) {
    // Red, green and blue are authored as 255 on the 0-to-1 scale: they draw as white.
    const Color c(255, 255, 255, a);
    if (ElectroImage) ElectroImage->setColor(c);
    if (Electrocrest) Electrocrest->setColor(c);
}

void ElectroEnd::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    const Generator* gen = generator ? generator->getComponent<Generator>() : nullptr;
    if (generator && !gen)
        engine().log().warnOnce("ElectroEnd.generator:" + gameObject().id(),
                                "lever \"" + gameObject().name() +
                                    "\": generator carries no Generator; the lever stays dead");
    // Decided on entry only: a player standing here while the generator is fuelled must
    // leave and come back for the button (intended).
    const bool running = gen && gen->running();
    // Restarts the fade from full, since an earlier exit may have left alpha at or below 0.
    alpha = 1;
    if (ElectroImage) ElectroImage->setColor(Color(255, 255, 255, 1));
    if (!running) {
        if (Electrocrest) Electrocrest->setColor(Color(255, 255, 255, 1));
        return;
    }
    // Only the cross goes; the hint icon was made opaque above and stays visible beside the
    // button.
    if (Electrocrest) Electrocrest->setEnabled(false);
    if (enableElectro) enableElectro->setEnabled(true);
}

void ElectroEnd::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    // Set whether or not the generator runs; update does the actual fading.
    ghost = true;
    if (enableElectro) enableElectro->setEnabled(false);
}

void ElectroEnd::update() {
    if (ghost) {
        // Alpha drops by 1 a second, so a fade from 1 lasts about one second: 50 frames at 0.02 s
        // each.
        alpha -= engine().time().deltaTime;
        setIcons(alpha);
    }
    // Tested after setIcons, so the last fading frame has already written an alpha of 0 or less
    // and the icons end up invisible.
    if (alpha <= 0) ghost = false;
    if (useKeyWorks(engine(), enableElectro)) EnableRichag();
}

void ElectroEnd::EnableRichag() {
    // Every press repeats all four steps, another car-and-bridge run included (intended).
    if (richag) richag->setTrigger("electroTrigger");
    if (sourse) sourse->play();
    // Returns without waiting, so the chapter end below is set about two seconds before the bridge
    // trigger fires.
    start(startEnd(), "startEnd");
    // The class name needs its namespace here because the member `car` hides it.
    nw::car* end = car ? car->getComponent<nw::car>() : nullptr;
    if (end)
        end->end = kChapterEnd;
    else
        engine().log().warnOnce("ElectroEnd.car:" + gameObject().id(),
                                "lever \"" + gameObject().name() +
                                    "\": car carries no car component; the chapter cannot end");
}

Sequence ElectroEnd::startEnd() {
    co_await wait(kBridgeDelay);
    if (carSound) carSound->play();
    if (CarAnim) CarAnim->setTrigger("startCarTrigger");
    if (Most) Most->setTrigger("MostTrigger");
}

}  // namespace nw
