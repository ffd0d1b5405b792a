/*
 * Shows a notice at full opacity when the camera enters the trigger and fades it out, update by
 * update, once the camera has left.
 */
#include "game/items/pizza.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"

namespace nw {

void pizza::describe(FieldTable<pizza>& t) {
    t.field("iwontpizza", &pizza::iwontpizza).required();
    t.field("alpha", &pizza::alpha);
    t.field("ghost", &pizza::ghost);
}

void pizza::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    alpha = 1;
    if (iwontpizza) iwontpizza->setColor(Color(1, 1, 1, 1));
    ghost = false;
}

void pizza::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag("MainCamera")) ghost = true;
}

void pizza::update() {
    if (ghost) {
        // At 0.25 s a frame, alpha goes 1, 0.75, 0.5, 0.25, 0; the check below then ends the fade.
        alpha -= engine().time().deltaTime;
        if (iwontpizza) iwontpizza->setColor(Color(1, 1, 1, alpha));
    }
    if (alpha <= 0) ghost = false;
}

}  // namespace nw
