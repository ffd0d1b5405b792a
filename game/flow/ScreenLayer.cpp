/*
 * Copies the chosen layer's number into the sort order of the canvas on the same object.
 */
#include "game/flow/ScreenLayer.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"

namespace nw {

void ScreenLayer::describe(FieldTable<ScreenLayer>& t) {
    t.field("layer", &ScreenLayer::layer);
}

void ScreenLayer::onEnable() {
    Canvas* c = gameObject().getComponent<Canvas>();
    if (!c) {
        engine().log().warnOnce("ScreenLayer." + gameObject().name(),
                                "ScreenLayer on \"" + gameObject().name() +
                                    "\" has no Canvas beside it; it orders nothing");
        return;
    }
    // Runs on each enable, so a layer changed while enabled takes effect at the next one.
    c->sortOrder = static_cast<int>(layer);
}

}  // namespace nw
