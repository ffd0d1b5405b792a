#pragma once
// Shared helpers of the interface tests: an engine with the interface installed, scenes
// written as JSON, components that count taps and record pointer events, and input frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

namespace nw::test {

// The click handlers buttons name: "#id:Counter.Tap".
class Counter : public Component {
  public:
    static void describe(FieldTable<Counter>& t) {
        t.operation("Tap", &Counter::Tap);
        t.operation("Other", &Counter::Other);
    }
    void Tap() { ++taps; }
    void Other() { ++others; }
    int taps = 0, others = 0;
};

// A pointer-hook component, the way the game's touch-look area is one.
class PointerLog : public Component {
  public:
    void onPointerDown(const PointerEvent& e) override { downs.push_back(e); }
    void onPointerUp(const PointerEvent& e) override { ups.push_back(e); }
    std::vector<PointerEvent> downs, ups;
};

class UiTest : public ::testing::Test {
  public:
    UiTest() : engine(config()) {
        engine.log().quiet = true;
        engine.renderEnabled = false;
        installUi(engine);
        engine.registry().add<Counter>("Counter");
        engine.registry().add<PointerLog>("PointerLog");
        ui = engine.system<UiSystem>();
        setScreen(1920, 1080);
    }
    static EngineConfig config() {
        EngineConfig c;
        c.contentDir = std::string(NW_SOURCE_DIR) + "/content";
        c.headless = true;
        return c;
    }

    void setScreen(float w, float h) { engine.input().setScreenSize(vec2(w, h)); }

    // Loads a scene of these objects; fails the test with the loader's message.
    void load(const nlohmann::json& objects) {
        std::string err;
        const nlohmann::json doc = {{"objects", objects}};
        ASSERT_TRUE(engine.loadSceneFromJson("ui test", doc.dump(), "ui_test.json", err)) << err;
    }
    GameObject& obj(const std::string& id) {
        GameObject* o = engine.scene().findById(id);
        EXPECT_NE(o, nullptr) << id;
        return *o;
    }
    template <class T>
    T& get(const std::string& id) {
        T* c = obj(id).getComponent<T>();
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }

    // One frame with whatever the callback feeds into the input first.
    template <class F>
    void frame(F&& feed) {
        engine.input().beginFrame();
        feed(engine.input());
        engine.frame(1.0f / 60);
    }
    void frame() {
        frame([](Input&) {});
    }
    void touch(int id, TouchPhase phase, vec2 at) {
        frame([&](Input& in) { in.touchEvent(id, phase, at); });
    }
    // A tap: down in one frame, up in the next, at the same place.
    void tap(vec2 at, int id = 0) {
        touch(id, TouchPhase::Began, at);
        touch(id, TouchPhase::Ended, at);
    }
    vec2 centreOf(const std::string& id) {
        const auto r = ui->screenRect(obj(id));
        EXPECT_TRUE(r.has_value()) << id;
        return r ? r->centre() : vec2(-1);
    }

    Engine engine;
    UiSystem* ui = nullptr;
};

// Scene-object JSON helpers.
inline nlohmann::json canvasObject(const std::string& id = "canvas", int sortOrder = 0) {
    return {
        {"id", id}, {"name", id}, {"components", {{{"type", "Canvas"}, {"sortOrder", sortOrder}}}}};
}
// A widget: a RectTransform anchored at `anchor` (both corners), pivot `pivot`, at offset
// `pos` with size `size`, plus extra components.
inline nlohmann::json widget(const std::string& id, const std::string& parent, vec2 pos, vec2 size,
                             nlohmann::json extra = nlohmann::json::array(),
                             vec2 anchor = {0.5f, 0.5f}, vec2 pivot = {0.5f, 0.5f}) {
    nlohmann::json comps = {{{"type", "RectTransform"},
                             {"anchorMin", {anchor.x, anchor.y}},
                             {"anchorMax", {anchor.x, anchor.y}},
                             {"pivot", {pivot.x, pivot.y}},
                             {"sizeDelta", {size.x, size.y}}}};
    for (const auto& c : extra) comps.push_back(c);
    return {{"id", id},
            {"name", id},
            {"parent", "#" + parent},
            {"position", {pos.x, pos.y, 0}},
            {"components", comps}};
}
inline nlohmann::json button(const std::string& handler) {
    return nlohmann::json::array({{{"type", "Image"}, {"sprite", "asset:sprite/button"}},
                                  {{"type", "Button"}, {"onClick", {handler}}}});
}

}  // namespace nw::test
