/*
 * Turns the take control and its image on and off as the MainCamera collider enters and leaves the
 * trigger. While the image shows, the use key runs takes(), which is also exposed as an operation.
 * That starts the animation, then a delayed sequence deactivates this object.
 */
#include "game/items/takeScript.h"

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/player/FPScontroller.h"
#include "game/player/use_key.h"

namespace nw {

void takeScript::describe(FieldTable<takeScript>& t) {
    t.field("takeAnim", &takeScript::takeAnim).required();
    t.field("player", &takeScript::player).required();
    t.field("take", &takeScript::take).required();
    t.field("TakeUI", &takeScript::TakeUI).required();
    t.operation("takes", &takeScript::takes);
}

void takeScript::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    if (take) take->setActive(true);
    if (TakeUI) TakeUI->setEnabled(true);
}

void takeScript::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    if (take) take->setActive(false);
    if (TakeUI) TakeUI->setEnabled(false);
}

void takeScript::update() {
    if (useKeyWorks(engine(), TakeUI)) takes();
}

void takeScript::takes() {
    if (takeAnim) takeAnim->setTrigger("ttrigger");
    // Without a player or its controller only this write is skipped; the take still completes.
    if (auto* fp = player ? player->getComponent<FPScontroller>() : nullptr) fp->mapActiv = 1;
    // The use key depends on this image, so hiding it stops another press repeating the take
    // during the delay, unless the trigger is entered again.
    if (TakeUI) TakeUI->setEnabled(false);
    // `take` stays active; the candy's own object goes 0.7 s later (intended).
    start(destroycandy(), "destroycandy");
}

Sequence takeScript::destroycandy() {
    co_await wait(kVanishDelay);
    gameObject().setActive(false);
}

}  // namespace nw
