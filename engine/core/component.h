#pragma once
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/sequence.h"

namespace nw {

class GameObject;
class Transform;
class Engine;
class Scene;
struct ComponentType;
// Types owned by other facilities; the core only passes them through the hooks.
class Collider;
struct Collision;
class Camera;
class RenderTexture;

// A pointer press or release: the mouse is -1, touches count from 0. Screen pixels with the
// origin at the bottom left.
struct PointerEvent {
    int pointerId = -1;
    vec2 position{0, 0};
};

// Which hooks a component class overrides; the scene keeps per-hook lists of only those.
enum Hook : std::uint32_t {
    kHookUpdate = 1u << 0,
    kHookFixedUpdate = 1u << 1,
    kHookTrigger = 1u << 2,
    kHookCollision = 1u << 3,
    kHookRender = 1u << 4,
    kHookPointer = 1u << 5,
    // Set with kHookRender when the class overrides onRenderImage: only then does a camera
    // render into an intermediate image and hand it over.
    kHookRenderImage = 1u << 6,
    // Not a hook: the class is one of the user interface's elements (it declares
    // `static constexpr bool kUiElement = true`), so the interface finds them without a
    // cast in its per-frame layout.
    kHookUiElement = 1u << 7,
};

// A behaviour attached to a scene object. Every hook is optional; the per-frame and
// fixed-step hooks run only for enabled components of active objects.
class Component {
  public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the scene.
    bool isActiveAndEnabled() const;
    const ComponentType* type() const { return type_; }
    // The Hook bits of the hooks this component's class overrides.
    std::uint32_t hooks() const { return hooks_; }

    // Starts a timed sequence owned by this component's object: it runs at once up to its
    // first wait. It stops at its next wait when the object is deactivated or destroyed,
    // and a scene load ends it.
    void start(Sequence seq, const char* debugName = "sequence");

    // --- Hooks ---
    // Once, the first time the object is active in a loaded scene, after every object and
    // reference of the scene exists.
    virtual void onCreate() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*collision*/) {}
    virtual void onPreRender(Camera& /*camera*/) {}
    virtual void onPostRender(Camera& /*camera*/) {}
    // src is what the camera rendered; dst is where the image goes on (null = the screen).
    // A component that overrides this must copy src to dst itself.
    virtual void onRenderImage(RenderTexture& /*src*/, RenderTexture* /*dst*/) {}
    virtual void onPointerDown(const PointerEvent& /*event*/) {}
    virtual void onPointerUp(const PointerEvent& /*event*/) {}

    // Engine-side hooks: the component starts or stops taking part in the running scene
    // (enabled, object active in the hierarchy, created). Facilities use these to add and
    // remove bodies, sources, agents and widgets.
    virtual void onEnable() {}
    virtual void onDisable() {}
    // Just before the component is freed (object destroyed or scene unloaded).
    virtual void onDestroy() {}

  protected:
    Component() = default;

  private:
    friend class GameObject;
    friend class Scene;
    friend struct ComponentRegistry;
    void updateLive();

  public:  // engine-internal, used by the scene
    void updateLiveFromScene() { updateLive(); }
    void createOnce() {
        if (created_) return;
        created_ = true;
        onCreate();
    }

  private:
    GameObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    std::uint32_t hooks_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;  // onEnable has run and onDisable has not
};

// The hooks class T overrides, found at compile time: &T::update names Component::update
// exactly when no class between T and Component declares it.
template <class T>
constexpr std::uint32_t hooksOf() {
    std::uint32_t h = 0;
    if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) h |= kHookUpdate;
    if (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) h |= kHookFixedUpdate;
    if (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)> ||
        !std::is_same_v<decltype(&T::onTriggerExit), void (Component::*)(Collider&)>)
        h |= kHookTrigger;
    if (!std::is_same_v<decltype(&T::onCollisionEnter), void (Component::*)(const Collision&)>)
        h |= kHookCollision;
    if (!std::is_same_v<decltype(&T::onPreRender), void (Component::*)(Camera&)> ||
        !std::is_same_v<decltype(&T::onPostRender), void (Component::*)(Camera&)> ||
        !std::is_same_v<decltype(&T::onRenderImage),
                        void (Component::*)(RenderTexture&, RenderTexture*)>)
        h |= kHookRender;
    if (!std::is_same_v<decltype(&T::onRenderImage),
                        void (Component::*)(RenderTexture&, RenderTexture*)>)
        h |= kHookRenderImage;
    if (!std::is_same_v<decltype(&T::onPointerDown), void (Component::*)(const PointerEvent&)> ||
        !std::is_same_v<decltype(&T::onPointerUp), void (Component::*)(const PointerEvent&)>)
        h |= kHookPointer;
    if constexpr (requires { T::kUiElement; }) h |= kHookUiElement;
    return h;
}

}  // namespace nw
