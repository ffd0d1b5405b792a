// Chapter one as the game runs it, without rendering: loading the scene (navigation mesh
// included), the median simulated frame, and the memory the running chapter holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/install.h"

namespace {

using namespace nw;

std::unique_ptr<Engine> makeEngine() {
    EngineConfig cfg;
    cfg.contentDir = std::string(NW_SOURCE_DIR) + "/content";
    cfg.headless = true;
    auto e = std::make_unique<Engine>(cfg);
    e->log().quiet = true;
    installFacilities(*e, true);
    installGame(*e);
    e->renderEnabled = false;
    e->input().setScreenSize({1920, 1080});
    std::string err;
    if (!e->loadSceneIndex(err)) return nullptr;
    return e;
}

// Resident memory of this process in megabytes (Linux).
double residentMegabytes() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_LoadChapterOne(benchmark::State& state) {
    auto e = makeEngine();
    if (!e) {
        state.SkipWithError("no scene index");
        return;
    }
    std::string err;
    e->loadSceneNow("test 1", err);  // clips and textures warm, as after the menu
    for (auto _ : state) {
        if (!e->loadSceneNow("test 2", err)) {
            state.SkipWithError(err.c_str());
            return;
        }
    }
}
BENCHMARK(BM_LoadChapterOne)->Unit(benchmark::kMillisecond)->Iterations(5);

// The median of 600 frames at 1/60 s, after the level's opening seconds.
void BM_ChapterOneFrame(benchmark::State& state) {
    auto e = makeEngine();
    std::string err;
    if (!e || !e->loadSceneNow("test 2", err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    for (int i = 0; i < 120; ++i) {
        e->input().beginFrame();
        e->frame(1.0f / 60.0f);
    }
    std::vector<double> times;
    times.reserve(600);
    for (auto _ : state) {
        times.clear();
        for (int i = 0; i < 600; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            e->input().beginFrame();
            e->frame(1.0f / 60.0f);
            const auto t1 = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[times.size() * 99 / 100];
    state.counters["resident_MB"] = residentMegabytes();
}
BENCHMARK(BM_ChapterOneFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
