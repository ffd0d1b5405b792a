#pragma once
// Test levels for chapter two: a content folder with the real sounds, materials and
// textures and one probe animation controller whose state names the last trigger it got,
// and an engine with every facility the chapter-two components touch.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/flow/register.h"
#include "game/install.h"
#include "game/items/register.h"
#include "game/player/register.h"
#include "game/threats/register_clown.h"
#include "game/world/register_chapter2.h"

namespace nw::test {

namespace fs = std::filesystem;
inline constexpr float kDt = 1.0f / 60.0f;

inline std::string vecText(vec3 p) {
    return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
           "]";
}

// The triggers the chapter-two components fire; the probe goes from "idle" to the state
// of the trigger's name.
inline const char* const kProbeTriggers[] = {"electroTrigger", "MostTrigger", "startCarTrigger",
                                             "trig1",          "trig2",       "trig3"};

struct Chapter2Content {
    fs::path dir;
    Chapter2Content() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("nw_chapter2_") + info->test_suite_name() + "_" + info->name() + "_" +
               std::to_string(::getpid()));  // runs from other checkouts at once
        fs::remove_all(dir);
        fs::create_directories(dir / "anim");
        for (const char* sub : {"sounds", "materials", "textures", "ui"})
            if (fs::exists(fs::path(NW_SOURCE_DIR) / "content" / sub))
                fs::create_directory_symlink(fs::path(NW_SOURCE_DIR) / "content" / sub, dir / sub);
        std::string params, states, transitions;
        for (const char* t : kProbeTriggers) {
            const std::string n = t;
            params += (params.empty() ? "" : ", ") + ("\"" + n + "\": \"trigger\"");
            states += ", \"" + n + "\": {\"length\": 1.0}";
            transitions += std::string(transitions.empty() ? "" : ", ") +
                           R"({"from": "idle", "to": ")" + n + R"(", "when": [{"trigger": ")" + n +
                           R"("}]})";
        }
        std::ofstream(dir / "anim" / "probe.json")
            << R"({"parameters": {)" << params
            << R"(}, "entry": "idle", "states": {"idle": {"length": 1.0})" << states
            << R"(}, "transitions": [)" << transitions << "]}";
    }
    ~Chapter2Content() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

class Level {
  public:
    // realContent: the game's own content folder (prefabs and animations included).
    explicit Level(const std::string& json, bool peaceful = false, bool realContent = false) {
        EngineConfig c;
        c.contentDir = realContent ? fs::path(NW_SOURCE_DIR) / "content" : content.dir;
        c.headless = true;
        c.peaceful = peaceful;
        c.seed = 3;
        e = std::make_unique<Engine>(c);
        e->log().quiet = true;
        e->renderEnabled = false;
        installFacilities(*e, true);
        registerPlayerComponents(e->registry());
        registerItemComponents(e->registry());
        registerChapterEndComponents(e->registry());
        registerChapterTwoComponents(e->registry());
        registerClownComponents(e->registry());
        std::string err;
        loaded = e->loadSceneFromJson("t", json, "fixture", err);
        EXPECT_TRUE(loaded) << err;
    }
    GameObject& obj(const char* id) {
        GameObject* o = e->scene().findById(id);
        EXPECT_NE(o, nullptr) << id;
        return *o;
    }
    template <class T>
    T& get(const char* id) {
        T* c = obj(id).getComponent<T>();
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }
    void frame(float dt = kDt) {
        e->input().beginFrame();
        e->frame(dt);
    }
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5f); ++i) frame();
    }
    // Moves an object and lets the physics step report what it now overlaps.
    void moveTo(const char* id, vec3 p) {
        obj(id).transform().setPosition(p);
        for (int i = 0; i < 3; ++i) frame();
    }
    bool warned(const std::string& part) {
        for (const auto& l : e->log().warnings())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    Chapter2Content content;
    std::unique_ptr<Engine> e;
    bool loaded = false;
};

}  // namespace nw::test
