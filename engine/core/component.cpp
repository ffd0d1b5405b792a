/*
 * Tracks whether a component takes part in the running scene, and reaches the scene and engine
 * through its owning object.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace nw {

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    hierarchyChanged();
    updateLive();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy();
}

void Component::updateLive() {
    const bool want = enabled_ && object_->activeInHierarchy() && object_->scene().running();
    if (want == live_) return;
    // Set before the hook runs, so that a hook which calls setEnabled() compares against the new
    // state and the opposite hook still fires.
    live_ = want;
    if (want)
        onEnable();
    else
        onDisable();
}

void Component::start(Sequence seq, const char* debugName) {
    engine().sequencer().start(std::move(seq), object_, debugName);
}

}  // namespace nw
