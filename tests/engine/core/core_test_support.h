#pragma once
// Shared helpers of the core tests: an engine with a quiet log, a component that records
// what the engine calls on it, and temporary folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace nw::test {

// Every hook call of every Recorder lands here, as "label:hook".
inline std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}

// Records its hooks; tests hang extra behaviour on the per-frame hook.
class Recorder : public Component {
  public:
    Recorder() = default;
    explicit Recorder(std::string l) : label(std::move(l)) {}

    std::string label = "r";
    float speed = 0;
    int count = 0;
    GameObject* target = nullptr;
    Recorder* peer = nullptr;
    std::function<void(Recorder&)> onUpdate;  // run inside update(), after recording

    static void describe(FieldTable<Recorder>& t) {
        t.field("label", &Recorder::label);
        t.field("speed", &Recorder::speed);
        t.field("count", &Recorder::count);
        t.field("target", &Recorder::target);
        t.field("peer", &Recorder::peer);
        t.operation("Ping", &Recorder::Ping);
    }
    void Ping() { trace().push_back(label + ":ping"); }

    void onCreate() override {
        // What the creation hook sees of the scene: the target's own label must be read.
        std::string seen = label + ":create";
        if (peer) seen += " peer=" + peer->label;
        if (target) seen += " target=" + target->name();
        trace().push_back(seen);
    }
    void update() override {
        trace().push_back(label + ":update");
        if (onUpdate) onUpdate(*this);
    }
    void fixedUpdate() override { trace().push_back(label + ":fixed"); }
    void onEnable() override { trace().push_back(label + ":enable"); }
    void onDisable() override { trace().push_back(label + ":disable"); }
    void onDestroy() override { trace().push_back(label + ":destroy"); }
};

// A component with a reference that may not be left empty.
class Needy : public Component {
  public:
    Recorder* must = nullptr;
    static void describe(FieldTable<Needy>& t) { t.field("must", &Needy::must).required(); }
};

// No hooks at all: stays off the per-frame and fixed-step lists.
class Plain : public Component {
  public:
    float value = 0;
    Color tint;
    static void describe(FieldTable<Plain>& t) {
        t.field("value", &Plain::value);
        t.field("tint", &Plain::tint);
    }
};

// A system that records the phases the engine calls.
class PhaseSystem : public System {
  public:
    void fixedStep(float) override { trace().push_back("system:fixed"); }
    void lateUpdate(float) override { trace().push_back("system:late"); }
    void render() override { trace().push_back("system:render"); }
};

// A fresh temporary folder, removed at the end of the test.
class TempDir {
  public:
    TempDir() {
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("nw_core_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    void write(const std::filesystem::path& rel, const std::string& text) const {
        std::filesystem::create_directories((path_ / rel).parent_path());
        std::ofstream(path_ / rel, std::ios::binary) << text;
    }

  private:
    std::filesystem::path path_;
};

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An engine with the test components registered and a running, empty scene.
class EngineTest : public ::testing::Test {
  protected:
    explicit EngineTest(EngineConfig config = {}) : engine_(std::move(config)) {}
    void SetUp() override {
        trace().clear();
        engine_.log().quiet = true;
        engine_.registry().add<Recorder>("Recorder");
        engine_.registry().add<Needy>("Needy");
        engine_.registry().add<Plain>("Plain");
        loadOrFail(R"({"objects": []})");
        trace().clear();
    }
    void TearDown() override { trace().clear(); }

    // A failed load ends the test (gtest reports the exception with the message).
    void loadOrFail(const std::string& text, const std::string& name = "test") {
        std::string err;
        if (!engine_.loadSceneFromJson(name, text, "test.json", err))
            throw std::runtime_error("scene did not load: " + err);
    }
    // One frame at 1/60 s, with the input frame started first as the host does.
    void frame(float dt = 1.0f / 60.0f) {
        engine_.input().beginFrame();
        engine_.frame(dt);
    }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    Scene& scene() { return engine_.scene(); }
    GameObject& make(const std::string& name, Transform* parent = nullptr) {
        return scene().createObject(name, parent);
    }
    Recorder& recorder(GameObject& o, const std::string& label) {
        return o.addComponent<Recorder>(label);
    }
    static int countOf(const std::string& call) {
        int n = 0;
        for (const auto& c : trace()) n += c == call;
        return n;
    }

    Engine engine_;
};

}  // namespace nw::test
