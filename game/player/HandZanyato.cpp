/*
 * Rewrites the hint text's colour every frame as white with the current opacity, so a colour set
 * elsewhere lasts only until the next update.
 */
#include "game/player/HandZanyato.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace nw {

void HandZanyato::describe(FieldTable<HandZanyato>& t) {
    t.field("hand", &HandZanyato::hand).required();
    t.field("ghost", &HandZanyato::ghost);
    t.field("alpha", &HandZanyato::alpha);
}

void HandZanyato::update() {
    if (ghost)
        alpha = 1;
    else
        alpha -= engine().time().deltaTime;  // not clamped: it runs on below 0 (intended)
    if (hand) hand->setColor(Color(1, 1, 1, alpha));
}

}  // namespace nw
