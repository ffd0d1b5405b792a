#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"

namespace nw {

class Engine;

// The loaded scene: owns every object, and the lists of components whose per-frame and
// fixed-step hooks run. A scene load replaces the whole scene.
class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    // The scene file's "settings" block; facilities read their own sections of it.
    const nlohmann::json& settings() const { return settings_; }
    void setSettings(nlohmann::json s) { settings_ = std::move(s); }

    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // Deferred to the end of the frame; children go with their parent.
    void destroy(GameObject& obj);

    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    GameObject* findById(std::string_view id) const;
    GameObject* findByName(std::string_view name) const;
    template <class T>
    T* findComponent() const {
        for (const auto& o : objects_)
            if (auto* c = o->getComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // The scene starts running: components of active objects come alive and their
    // creation hooks run. Called once by the engine after loading.
    void begin();
    bool running() const { return running_; }

    void runUpdate();
    void runFixedUpdate();
    // Frees destroyed objects and tidies the hook lists. End of each frame.
    void endFrame();
    // Ends the scene: every component is disabled and destroyed, sequences end.
    void unload();

    std::size_t updateCount() const { return updateList_.size(); }

private:
    friend class GameObject;
    friend class Component;
    void registerHooks(Component& c, std::uint32_t hooks);
    void unregisterHooks(Component& c);
    void objectActivated(GameObject& obj);
    void objectDeactivated(GameObject& obj);
    void runCreation(GameObject& root);

    Engine* engine_;
    std::string name_;
    nlohmann::json settings_ = nlohmann::json::object();
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> updateList_;
    std::vector<Component*> fixedList_;
    std::vector<GameObject*> pendingDestroy_;
    bool running_ = false;
    bool listsDirty_ = false;
};

}  // namespace nw
