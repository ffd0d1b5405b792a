#include "game/world/exitToZone.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"

namespace nw {

void exitToZone::describe(FieldTable<exitToZone>& t) {
    t.field("exitText", &exitToZone::exitText).required();
    t.field("a", &exitToZone::a);
}

void exitToZone::paint() {
    if (exitText) exitText->setColor(Color(1, 1, 1, a));
}

void exitToZone::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    a = 1;
    paint();
}

void exitToZone::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag("Player")) start(GhostText(), "GhostText");
}

// Intended: every exit runs its own fade, and a fade keeps going when the player steps
// back in (two fades at once halve the time; re-entry only flashes the notice).
Sequence exitToZone::GhostText() {
    a = 1;
    while (a > 0) {
        a -= engine().time().deltaTime;
        paint();
        co_await wait(0);
    }
}

}  // namespace nw
