// Audio costs: synthesising every clip of the game at load, and the audio system's frame
// step with a chapter's worth of sources.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
const fs::path kContent = fs::path(NW_SOURCE_DIR) / "content";

std::vector<std::string> recipeNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kContent / "sounds"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    return names;
}

// Every recipe read and synthesised, as a scene load does the first time (total per run).
void BM_SynthesiseAllClips(benchmark::State& state) {
    const auto names = recipeNames();
    double seconds = 0;
    for (auto _ : state) {
        for (const std::string& n : names) {
            std::string err;
            auto clip = loadClipRecipe(kContent, n, err);
            if (!clip) state.SkipWithError(err.c_str());
            seconds += clip ? clip->length() : 0;
            benchmark::DoNotOptimize(clip);
        }
    }
    state.counters["clips"] = static_cast<double>(names.size());
    state.counters["audio_s_per_run"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SynthesiseAllClips)->Unit(benchmark::kMillisecond);

// The audio system's frame step with 30 live sources: looping, delayed, one-shots, spatial.
void BM_AudioFrame30Sources(benchmark::State& state) {
    EngineConfig cfg;
    cfg.contentDir = kContent;
    cfg.headless = true;
    Engine engine(cfg);
    engine.log().quiet = true;
    installAudio(engine, true);
    std::string err;
    engine.loadSceneFromJson("bench", R"({"objects": []})", "bench.json", err);
    GameObject& cam = engine.scene().createObject("camera");
    cam.setTag("MainCamera");
    auto clip = engine.assets().get<AudioClip>("footstep1");
    auto loop = engine.assets().get<AudioClip>("generatorHum");
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 30; ++i) {
        GameObject& o = engine.scene().createObject("s" + std::to_string(i));
        o.transform().setPosition({static_cast<float>(i), 0, static_cast<float>(i % 5)});
        auto& s = o.addComponent<AudioSource>();
        s.setClip(i % 3 == 0 ? loop.get() : clip.get());
        s.setLoop(i % 3 == 0);
        s.setSpatial(i % 4 != 0);
        s.play();
        sources.push_back(&s);
    }
    auto* audio = engine.system<AudioSystem>();
    int frame = 0;
    for (auto _ : state) {
        engine.time().time += 1.0 / 60.0;  // the clock as the engine's frame advances it
        // Footstep-like traffic: restart what ended, a delayed pair, a one-shot now and then.
        for (int i = 0; i < 30; ++i) {
            AudioSource* s = sources[i];
            if (!s->isPlaying()) s->playDelayed(i % 2 ? 0.3f : 0.0f);
            if ((frame + i) % 90 == 0) s->playOneShot(clip.get(), 0.5f);
        }
        audio->lateUpdate(1.0f / 60.0f);
        ++frame;
    }
}
BENCHMARK(BM_AudioFrame30Sources)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nw
