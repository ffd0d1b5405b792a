#pragma once
// An engine with physics, interface, audio and animation plus the drawer, zone, map and
// cutscene components, a fixture scene from JSON, and frame helpers that feed keys the way
// the app does (a press goes down in one frame and up at the start of the next).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/flow/register_screens_extra.h"
#include "game/player/register.h"
#include "game/world/register_zones.h"

namespace nw::extrastest {

using nlohmann::json;

inline constexpr float kDt = 1.0f / 60.0f;

inline EngineConfig config() {
    EngineConfig c;
    c.contentDir = NW_SOURCE_DIR "/content";
    c.headless = true;
    return c;
}

class Level {
  public:
    Level() : e(config()) {
        e.log().quiet = true;
        e.renderEnabled = false;
        installPhysics(e);
        installUi(e);
        installAudio(e, true);
        installAnimation(e);
        registerPlayerComponents(e.registry());
        registerZoneComponents(e.registry());
        registerMapAndCutsceneComponents(e.registry());
    }
    // Loads the objects; false (with a test failure unless `expectFail`) when it does not.
    bool load(const json& objects, bool expectFail = false) {
        error.clear();
        const bool ok =
            e.loadSceneFromJson("extras", json{{"objects", objects}}.dump(), "fixture", error);
        if (!expectFail) {
            EXPECT_TRUE(ok) << error;
        }
        return ok;
    }

    GameObject& obj(const std::string& id) {
        GameObject* o = e.scene().findById(id);
        EXPECT_NE(o, nullptr) << id;
        return *o;
    }
    template <class T>
    T& get(const std::string& id) {
        T* c = obj(id).getComponent<T>();
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }

    // One frame: the keys pressed in the frame before go up, `down` keys go down, and
    // `feed` adds any other input of this frame (pointer events).
    void frame(std::initializer_list<const char*> down = {},
               const std::function<void(Input&)>& feed = {}) {
        e.input().beginFrame();
        for (const std::string& k : release_) e.input().keyEvent(k, false);
        release_.clear();
        for (const char* k : down) {
            e.input().keyEvent(k, true);
            release_.push_back(k);
        }
        if (feed) feed(e.input());
        e.frame(dt);
    }
    // A key that goes down in this frame and stays held until release().
    void hold(const char* key) {
        frame({}, [key](Input& in) { in.keyEvent(key, true); });
    }
    void release(const char* key) { release_.push_back(key); }
    void seconds(float s) {
        const int n = static_cast<int>(s / dt + 0.5f);
        for (int i = 0; i < n; ++i) frame();
    }
    // Puts an object somewhere and lets the physics steps see it there.
    void moveTo(const std::string& id, vec3 p) {
        obj(id).transform().setPosition(p);
        for (int i = 0; i < 3; ++i) frame();
    }

    Engine e;
    float dt = kDt;
    std::string error;

  private:
    std::vector<std::string> release_;
};

// --- Scene building ---
inline json object(const std::string& id, json components = json::array(),
                   vec3 position = {0, 0, 0}, const std::string& parent = "", bool active = true) {
    json o = {{"id", id},
              {"position", {position.x, position.y, position.z}},
              {"components", std::move(components)}};
    if (!parent.empty()) o["parent"] = "#" + parent;
    if (!active) o["active"] = false;
    return o;
}
inline json image(bool enabled = true) {
    return {{"type", "Image"}, {"enabled", enabled}};
}
// A small trigger ball standing in for the player's camera or body collider.
inline json probe(const std::string& id, const std::string& tag, vec3 position) {
    json o = object(
        id, json::array({{{"type", "SphereCollider"}, {"isTrigger", true}, {"radius", 0.2}}}),
        position);
    o["tag"] = tag;
    return o;
}
inline json triggerBox(float size) {
    return {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {size, size, size}}};
}

}  // namespace nw::extrastest
