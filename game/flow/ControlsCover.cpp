#include "game/flow/ControlsCover.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace nw {

void ControlsCover::describe(FieldTable<ControlsCover>& t) {
    t.field("controls", &ControlsCover::controls);
    t.field("pauseButton", &ControlsCover::pauseButton);
}

void ControlsCover::onEnable() {
    // Only what shows is put away and noted: a canvas an opening still holds off, or one the
    // pause has hidden, is left to whoever hid it.
    if (controls && controls->enabled()) {
        controls->setEnabled(false);
        hidControls_ = true;
    }
    if (pauseButton && pauseButton->activeSelf()) {
        pauseButton->setActive(false);
        hidPause_ = true;
    }
}

void ControlsCover::onDisable() {
    // A scene that is unloading takes everything down itself.
    if (!scene().running()) return;
    if (controls && hidControls_) controls->setEnabled(true);
    if (pauseButton && hidPause_) pauseButton->setActive(true);
    hidControls_ = hidPause_ = false;
}

}  // namespace nw
