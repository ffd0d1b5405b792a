// The core's per-frame costs: hook dispatch, waiting sequences, and loading a scene file.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

#include "bench/count_allocations.h"

namespace nw {
namespace {

class Spinner : public Component {
  public:
    float angle = 0;
    float speed = 90;
    static void describe(FieldTable<Spinner>& t) { t.field("speed", &Spinner::speed); }
    void update() override { angle += speed * engine().time().deltaTime; }
};

class Idle : public Component {};

struct Bench {
    Engine engine{EngineConfig{}};
    Bench() {
        engine.log().quiet = true;
        engine.registry().add<Spinner>("Spinner");
        std::string err;
        engine.loadSceneFromJson("bench", R"({"objects": []})", "bench.json", err);
    }
};

// Per-frame hooks of 10,000 components, 100 objects carrying 100 each, plus as many
// components without hooks that the dispatch must not visit.
void BM_PerFrameHooks10k(benchmark::State& state) {
    Bench b;
    for (int i = 0; i < 100; ++i) {
        GameObject& o = b.engine.scene().createObject("o" + std::to_string(i));
        for (int k = 0; k < 100; ++k) {
            o.addComponent<Spinner>();
            o.addComponent<Idle>();
        }
    }
    for (auto _ : state) b.engine.scene().runUpdate();
    state.counters["components"] = static_cast<double>(b.engine.scene().updateCount());
}
BENCHMARK(BM_PerFrameHooks10k)->Unit(benchmark::kMicrosecond);

// A whole headless frame of that scene.
void BM_Frame10kComponents(benchmark::State& state) {
    Bench b;
    for (int i = 0; i < 10000; ++i)
        b.engine.scene().createObject("o" + std::to_string(i)).addComponent<Spinner>();
    const std::size_t before = bench::gAllocations;
    for (auto _ : state) b.engine.frame(1.0f / 60);
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::gAllocations - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Frame10kComponents)->Unit(benchmark::kMicrosecond);

Sequence waitLong() {
    co_await wait(1e9f);
}
Sequence waitAFrame(int* done) {
    co_await wait(0);
    ++*done;
}

// The frame cost of 10,000 sequences waiting at once.
void BM_Waiting10kSequences(benchmark::State& state) {
    Bench b;
    Idle& owner = b.engine.scene().createObject("owner").addComponent<Idle>();
    for (int i = 0; i < 10000; ++i) owner.start(waitLong());
    for (auto _ : state) b.engine.frame(1.0f / 60);
    state.counters["running"] = static_cast<double>(b.engine.sequencer().running());
}
BENCHMARK(BM_Waiting10kSequences)->Unit(benchmark::kMicrosecond);

// One sequence started per frame, each ending on the next: once warm, no heap allocation.
void BM_StartOneSequencePerFrame(benchmark::State& state) {
    Bench b;
    Idle& owner = b.engine.scene().createObject("owner").addComponent<Idle>();
    int done = 0;
    for (int i = 0; i < 100; ++i) {  // warm the pool and the sequencer's list
        owner.start(waitAFrame(&done));
        b.engine.frame(1.0f / 60);
    }
    const std::size_t before = bench::gAllocations;
    for (auto _ : state) {
        owner.start(waitAFrame(&done));
        b.engine.frame(1.0f / 60);
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::gAllocations - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartOneSequencePerFrame)->Unit(benchmark::kMicrosecond);

std::string sceneOf(int n) {
    std::string s = R"({"objects": [{"id": "root"})";
    for (int i = 0; i < n - 1; ++i) {
        const std::string id = "o" + std::to_string(i);
        s += R"(, {"id": ")" + id +
             R"(", "parent": "#root", "position": [1, 2, 3], "rotation": [0, 90, 0],)"
             R"( "components": [{"type": "Spinner", "speed": 45}]})";
    }
    return s + "]}";
}

// Loading a scene of 1,000 objects from JSON text.
void BM_LoadScene1000Objects(benchmark::State& state) {
    Bench b;
    const std::string text = sceneOf(1000);
    std::string err;
    for (auto _ : state) {
        if (!b.engine.loadSceneFromJson("big", text, "big.json", err))
            state.SkipWithError(err.c_str());
    }
    state.counters["objects"] = static_cast<double>(b.engine.scene().objects().size());
}
BENCHMARK(BM_LoadScene1000Objects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nw
