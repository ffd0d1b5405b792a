#pragma once
// A chapter scene loaded from the game's own content, as the game runs it headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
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

}  // namespace nw::testsupport
