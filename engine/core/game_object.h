#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace nw {

class Scene;

// Changes whenever the shape of any scene's hierarchy may have changed: an object made,
// destroyed, re-parented, activated or deactivated, a component added, switched on or off.
// Caches of what is laid out where (the interface's layout) keep it to know they still hold.
// One count for every engine in the process: another engine's change only costs a rebuild.
std::uint64_t hierarchyVersion();
void hierarchyChanged();

// An object of the loaded scene: a name, a tag, an own active flag, a transform and its
// components. It is active in the scene only when it and every ancestor are active.
class GameObject {
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    // The id the scene file gave this object ("" for objects made at run time).
    const std::string& id() const { return id_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    // Destroy is deferred to the end of the frame.
    bool destroyed() const { return destroyed_; }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), hooksOf<T>(), nullptr);
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren() {
        if (auto* t = getComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (auto* t = ch->gameObject().getComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // For the scene loader: the own flag as the file says, before the scene runs, and the
    // hierarchy flags recomputed from a root once every parent is set.
    void initActiveSelf(bool on) {
        activeSelf_ = on;
        hierarchyChanged();
    }
    void refreshHierarchy() { refreshActive(true); }
    // For the scene loader: the id the file gives the object (prefab objects: "inst/id").
    void setId(std::string id) { id_ = std::move(id); }

    // Used by the scene loader and the registry; adds an already built component.
    Component& attach(std::unique_ptr<Component> c, std::uint32_t hooks, const ComponentType* type);

  private:
    friend class Scene;
    friend class Transform;
    void parentChanged();
    void refreshActive(bool parentActive);

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string id_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when the scene admits the object
    bool destroyed_ = false;
};

}  // namespace nw
