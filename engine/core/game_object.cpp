/*
 * Attaches components to scene objects and keeps the cached activeInHierarchy_ flag in step with
 * an object's own flag and its ancestors. A change of the own flag or of the parent runs down the
 * subtree through refreshActive; then the scene is told, for the top object alone, if that
 * object's flag flipped. These changes and each attached component also bump the process-wide
 * version count.
 */
#include "engine/core/game_object.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace nw {

namespace {
std::uint64_t hierarchyVersion_ = 0;
}  // namespace

std::uint64_t hierarchyVersion() {
    return hierarchyVersion_;
}
void hierarchyChanged() {
    ++hierarchyVersion_;
}

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

Component& GameObject::attach(std::unique_ptr<Component> c, std::uint32_t hooks,
                              const ComponentType* type) {
    Component& ref = *c;
    // The back pointer, type and hooks are filled in before the scene or the startup calls below
    // see the component; c must not be null.
    ref.object_ = this;
    ref.type_ = type;
    ref.hooks_ = hooks;
    components_.push_back(std::move(c));
    hierarchyChanged();
    scene_->registerHooks(ref, hooks);
    // A component added to a running, active object comes alive and is created at once.
    if (scene_->running() && activeInHierarchy_) {
        ref.updateLive();
        ref.createOnce();
    }
    return ref;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    const Transform* p = transform_.parent();
    const bool parentActive = !p || p->gameObject().activeInHierarchy();
    // Saved before refreshActive overwrites it. Under an inactive parent the flag stays false, so
    // the scene hears nothing.
    const bool was = activeInHierarchy_;
    refreshActive(parentActive);
    if (was != activeInHierarchy_) {
        if (activeInHierarchy_)
            scene_->objectActivated(*this);
        else
            scene_->objectDeactivated(*this);
    }
}

void GameObject::parentChanged() {
    const Transform* p = transform_.parent();
    const bool parentActive = !p || p->gameObject().activeInHierarchy();
    const bool was = activeInHierarchy_;
    refreshActive(parentActive);
    if (was != activeInHierarchy_) {
        if (activeInHierarchy_)
            scene_->objectActivated(*this);
        else
            scene_->objectDeactivated(*this);
    }
}

// Recomputes the cached hierarchy flag of this subtree; the scene is told separately.
void GameObject::refreshActive(bool parentActive) {
    hierarchyChanged();
    // A destroyed object counts as inactive, and that passes down to its descendants whatever
    // their own flags say.
    activeInHierarchy_ = activeSelf_ && parentActive && !destroyed_;
    for (Transform* ch : transform_.children()) ch->gameObject().refreshActive(activeInHierarchy_);
}

}  // namespace nw
