// The interface per frame: layout and pointer dispatch of a 200-widget canvas with two
// fingers down, and shaping every fixed label of the game in its seven languages.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "game/flow/texts.h"

namespace {

using namespace nw;
using json = nlohmann::json;

// Both benchmarks start from this. The content folder is found through the source directory macro,
// so the run does not depend on the working directory.
EngineConfig config() {
    EngineConfig c;
    c.contentDir = std::string(NW_SOURCE_DIR) + "/content";
    c.headless = true;
    return c;
}

// The handlers do nothing but count, so the time measured for the look area is that of dispatch.
// It must be registered under the name "LookArea" before the scene that names it is loaded.
class LookArea : public Component {
  public:
    void onPointerDown(const PointerEvent&) override { ++downs; }
    void onPointerUp(const PointerEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

// 20 panels of 9 buttons with captions, a look area and the joystick: 200 widgets.
json canvasOf200() {
    json objs = json::array();
    objs.push_back({{"id", "canvas"}, {"components", {{{"type", "Canvas"}}}}});
    objs.push_back({{"id", "look"},
                    {"parent", "#canvas"},
                    {"components",
                     {{{"type", "RectTransform"},
                       {"anchorMin", {0.5, 0}},
                       {"anchorMax", {1, 1}},
                       {"sizeDelta", {0, 0}}},
                      {{"type", "Image"}, {"color", {1, 1, 1, 0}}, {"raycastTarget", true}},
                      {{"type", "LookArea"}}}}});
    objs.push_back({{"id", "stick"},
                    {"parent", "#canvas"},
                    {"position", {250, 250, 0}},
                    {"components",
                     {{{"type", "RectTransform"},
                       {"anchorMin", {0, 0}},
                       {"anchorMax", {0, 0}},
                       {"sizeDelta", {300, 300}}},
                      {{"type", "Image"}, {"sprite", "asset:sprite/ring"}},
                      {{"type", "VirtualJoystick"}, {"knob", "#knob"}}}}});
    objs.push_back({{"id", "knob"},
                    {"parent", "#stick"},
                    {"components",
                     {{{"type", "RectTransform"}, {"sizeDelta", {120, 120}}},
                      {{"type", "Image"}, {"sprite", "asset:sprite/knob"}}}}});
    // The canvas, look area, stick and knob are the first four objects. Nineteen full panels of
    // ten bring n to 194, the last panel makes 195, and the n < 200 test then stops it after five
    // buttons.
    int n = 4;
    for (int p = 0; p < 20; ++p) {
        const std::string pid = "panel" + std::to_string(p);
        // Integer division and remainder lay the panels out five to a row, centred on the canvas.
        // Panel 7 is column 2 of row 1, giving x = 2 * 300 - 600 = 0 and y = 1 * 200 - 300 = -100.
        objs.push_back({{"id", pid},
                        {"parent", "#canvas"},
                        {"position", {(p % 5) * 300.0f - 600, (p / 5) * 200.0f - 300, 0}},
                        {"components",
                         {{{"type", "RectTransform"}, {"sizeDelta", {280, 180}}},
                          {{"type", "Image"}, {"sprite", "asset:sprite/panel"}}}}});
        ++n;
        for (int b = 0; b < 9 && n < 200; ++b, ++n) {
            // Buttons form a 3 by 3 grid around the panel's middle, 90 apart across and 55 apart
            // down. Button 5 is column 2 of row 1, so it sits at (90, 0).
            objs.push_back({{"id", pid + "b" + std::to_string(b)},
                            {"parent", "#" + pid},
                            {"position", {(b % 3) * 90.0f - 90, (b / 3) * 55.0f - 55, 0}},
                            {"components",
                             {{{"type", "RectTransform"}, {"sizeDelta", {80, 50}}},
                              {{"type", "Image"}, {"sprite", "asset:sprite/button"}},
                              {{"type", "Button"}},
                              {{"type", "Text"}, {"text", "OK"}, {"fontSize", 24}}}}});
        }
    }
    return objs;
}

void BM_LayoutAndDispatch200Widgets(benchmark::State& state) {
    Engine engine(config());
    engine.log().quiet = true;
    engine.renderEnabled = false;
    installUi(engine);
    // The scene text refers to this component by name, so the registration has to come before the
    // load below.
    engine.registry().add<LookArea>("LookArea");
    std::string err;
    if (!engine.loadSceneFromJson("bench", json{{"objects", canvasOf200()}}.dump(), "bench.json",
                                  err)) {
        // Without the scene there is nothing to time; the benchmark is reported as failed and
        // returns before its loop.
        state.SkipWithError(err.c_str());
        return;
    }
    Input& in = engine.input();
    // Both fingers go down in one untimed frame, so the loop below measures drags by pointers that
    // are already down.
    in.beginFrame();
    in.touchEvent(0, TouchPhase::Began, vec2(250, 250));   // the stick
    in.touchEvent(1, TouchPhase::Began, vec2(1500, 600));  // the look area
    engine.frame(1.0f / 60);
    int i = 0;
    for (auto _ : state) {
        in.beginFrame();
        // The offset runs from 0 to 99 and starts over, so both fingers keep moving however many
        // iterations are made. The stick's finger goes from (250, 250) to (349, 151) and then
        // jumps back.
        const float t = static_cast<float>(i++ % 100);
        in.touchEvent(0, TouchPhase::Moved, vec2(250 + t, 250 - t));
        in.touchEvent(1, TouchPhase::Moved, vec2(1500 - t, 600 + t));
        // A tap on a button every 10 frames.
        if (i % 10 == 0) in.touchEvent(2, TouchPhase::Began, vec2(360, 240));
        // The counter was already raised above, so this is the iteration after the one that put
        // finger 2 down: the tap lasts from one frame to the next.
        if (i % 10 == 1) in.touchEvent(2, TouchPhase::Ended, vec2(360, 240));
        engine.frame(1.0f / 60);
    }
    // Reported beside the timing, so a change in the scene that alters the number of widgets shows
    // up in the results.
    const auto widgets = engine.system<UiSystem>()->widgets().size();
    state.counters["widgets"] = static_cast<double>(widgets);
}
BENCHMARK(BM_LayoutAndDispatch200Widgets)->Unit(benchmark::kMicrosecond);

void BM_ShapeEveryLabel(benchmark::State& state) {
    Engine engine(config());
    engine.log().quiet = true;
    installUi(engine);
    UiSystem& ui = *engine.system<UiSystem>();
    const auto labels = everyText();
    // This adds up bytes, not letters, which is what the throughput figure below needs.
    std::size_t chars = 0;
    for (std::string_view l : labels) chars += l.size();
    for (auto _ : state)
        for (std::string_view l : labels) {
            // DoNotOptimize keeps the compiler from dropping calls whose results nothing reads.
            benchmark::DoNotOptimize(ui.shapeText(l));
            benchmark::DoNotOptimize(ui.measureText(l, 40));
        }
    // A label's bytes count once per pass, though the pass both shapes and measures it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chars));
}
BENCHMARK(BM_ShapeEveryLabel)->Unit(benchmark::kMicrosecond);

}  // namespace
