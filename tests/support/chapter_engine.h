#pragma once
// A chapter scene loaded from the game's own content, as the game runs it headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/mesh.h"
#include "engine/render/components.h"
#include "game/install.h"

namespace nw::testsupport {

inline std::unique_ptr<Engine> loadChapter(const std::string& scene, bool peaceful,
                                           const std::string& language = "en") {
    EngineConfig c;
    c.language = language;
    c.contentDir = std::filesystem::path(NW_SOURCE_DIR) / "content";
    c.headless = true;
    c.peaceful = peaceful;
    auto e = std::make_unique<Engine>(c);
    installFacilities(*e, true);
    installGame(*e);
    e->renderEnabled = false;
    std::string err;
    EXPECT_TRUE(e->loadSceneIndex(err)) << err;
    EXPECT_TRUE(e->loadSceneNow(scene, err)) << err;
    return e;
}

// Frames of dt as the app runs them (input starts each frame) for that much game time.
inline void runFor(Engine& e, float seconds, float dt = 0.02f) {
    for (float t = 0; t < seconds; t += dt) {
        e.input().beginFrame();
        e.frame(dt);
    }
}

// One frame with a key that goes down in it, and one in which it comes up again.
inline void tapKey(Engine& e, const std::string& key, float dt = 0.02f) {
    e.input().beginFrame();
    e.input().keyEvent(key, true);
    e.frame(dt);
    e.input().beginFrame();
    e.input().keyEvent(key, false);
    e.frame(dt);
}

// Chapter one starts with its 17 s opening, the player inactive, and then the rules screen:
// run past both, as a player does (Return dismisses the rules screen).
constexpr float kOpeningSeconds = 17;
inline void pastTheOpening(Engine& e, float dt = 0.02f) {
    runFor(e, kOpeningSeconds + 0.1f, dt);
    tapKey(e, "return", dt);
    runFor(e, 0.1f, dt);
}

// Lines one per line, for failure messages.
inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// The drawn objects more lamps reach than the renderer lights one with (four, picked for the
// object as a whole): on such an object a lamp's pool shows or not as the player walks. A
// lamp reaches an object when its range meets the object's bounding sphere, as the
// renderer tells.
inline std::vector<std::string> litByTooManyLamps(Engine& e) {
    std::vector<const Light*> lamps;
    for (const auto& o : e.scene().objects())
        if (const auto* l = o->getComponent<Light>();
            l && o->activeInHierarchy() && l->kind == LightKind::Point && l->range > 0)
            lamps.push_back(l);
    std::vector<std::string> out;
    for (const auto& o : e.scene().objects()) {
        const auto* r = o->getComponent<MeshRenderer>();
        if (!r || !r->mesh || !o->activeInHierarchy()) continue;
        const glm::mat4& m = o->transform().localToWorld();
        const vec3 lo = r->mesh->boundsMin(), hi = r->mesh->boundsMax();
        const vec3 centre = vec3(m * vec4((lo + hi) * 0.5f, 1));
        const float scale =
            std::max({glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2]))});
        const float radius = glm::length(hi - lo) * 0.5f * scale;
        int reaching = 0;
        for (const Light* l : lamps)
            if (glm::length(l->transform().position() - centre) - radius <= l->range) ++reaching;
        if (reaching > 4) out.push_back(o->id() + " (" + std::to_string(reaching) + " lamps)");
    }
    return out;
}

}  // namespace nw::testsupport
