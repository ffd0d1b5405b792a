#include "engine/core/engine.h"

#include "engine/core/background.h"

#include <future>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/json_document.h"
#include "engine/core/scene_loader.h"

namespace nw {

Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.seed) {
    settings_.open(config_.dataDir, &log_);
    buildCache_.open(config_.dataDir, &log_);
    buildCache_.openShipped(config_.shippedCache);
    scene_ = std::make_unique<Scene>(*this, "");
    registerCoreComponents(registry_);
}

Engine::~Engine() {
    if (scene_) {
        for (auto& s : systems_) s->sceneUnloading(*scene_);
        scene_->unload();
    }
    sequencer_.clear();
    scene_.reset();
    settings_.saveNow();
}

bool Engine::openEventLog(const std::filesystem::path& file, std::string_view echoKinds,
                          std::string& err) {
    auto log = std::make_unique<EventLog>();
    if (!log->open(file, echoKinds, time_, err)) return false;
    events_ = std::move(log);
    loggedTimeScale_ = time_.timeScale;
    settings_.setEventLog(events_.get());
    return true;
}

void Engine::sortSystems() {
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

static bool readFile(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool Engine::loadSceneIndex(std::string& err) {
    const auto path = config_.contentDir / "scenes" / "index.json";
    std::string text;
    if (!readFile(path, text)) {
        err = "cannot read the scene index " + path.string();
        return false;
    }
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        err = path.string() + ": the scene index must map scene names to files";
        return false;
    }
    sceneIndex_.clear();
    for (auto& [name, file] : j.items()) {
        if (!file.is_string()) {
            err = path.string() + ": scene \"" + name + "\" must name a file";
            return false;
        }
        sceneIndex_[name] = file.get<std::string>();
    }
    return true;
}

std::filesystem::path Engine::sceneFile(const std::string& name) const {
    auto it = sceneIndex_.find(name);
    if (it != sceneIndex_.end()) return config_.contentDir / "scenes" / it->second;
    // Developers may start a scene file that is not in the index (test levels).
    const std::filesystem::path p(name);
    std::error_code ec;
    if (p.extension() == ".json" && std::filesystem::is_regular_file(p, ec)) return p;
    return {};
}

Engine::ParsedScene Engine::readScene(std::string name, std::filesystem::path file) {
    ParsedScene p;
    p.name = std::move(name);
    p.file = std::move(file);
    std::string text;
    p.read = !p.file.empty() && readFile(p.file, text);
    if (p.read) p.parsed = parseDocument(text, p.file.string(), p.doc, p.err);
    return p;
}

void Engine::prefetchScene(const std::string& name) {
    if (prefetch_.valid()) prefetch_.get();
    prefetch_ = startBehindTheGame([name, file = sceneFile(name)]() mutable {
        return readScene(std::move(name), std::move(file));
    });
}

bool Engine::loadSceneNow(const std::string& name, std::string& err) {
    const auto path = sceneFile(name);
    if (prefetch_.valid()) {
        ParsedScene p = prefetch_.get();
        // A file that could not be read is tried again below, and says why.
        if (p.read && p.name == name && p.file == path) {
            err = p.err;
            return loadParsedScene(name, p.parsed, p.doc, path.string(), err);
        }
    }
    std::string text;
    if (path.empty()) {
        err = "there is no scene named \"" + name + "\"";
    } else if (!readFile(path, text)) {
        err = "cannot read scene file " + path.string();
    } else {
        return loadSceneFromJson(name, text, path.string(), err);
    }
    // Leave an empty scene rather than the old one half torn down.
    if (scene_) {
        for (auto& s : systems_) s->sceneUnloading(*scene_);
        scene_->unload();
    }
    sequencer_.clear();
    startEmptyScene(name, err);
    return false;
}

void Engine::startEmptyScene(const std::string& name, const std::string& err) {
    scene_ = std::make_unique<Scene>(*this, name);
    loadError_ = err;
    log_.error(err);
    // The empty scene runs, so that what the game adds to show the message comes alive.
    for (auto& s : systems_) s->sceneLoaded(*scene_);
    scene_->begin();
}

bool Engine::loadSceneFromJson(const std::string& name, const std::string& text,
                               const std::string& file, std::string& err) {
    if (prefetch_.valid()) prefetch_.get();  // a load from text: what was read ahead is dropped
    json doc;
    const bool parsed = parseDocument(text, file, doc, err);
    return loadParsedScene(name, parsed, doc, file, err);
}

bool Engine::loadParsedScene(const std::string& name, bool parsed, const json& doc,
                             const std::string& file, std::string& err) {
    // Stored settings are the one thing that outlives a scene; make sure they are on disk.
    settings_.saveNow();
    if (scene_) {
        for (auto& s : systems_) s->sceneUnloading(*scene_);
        scene_->unload();
    }
    sequencer_.clear();
    assets_.clearPerScene();
    scene_ = std::make_unique<Scene>(*this, name);

    const bool ok = parsed && buildScene(*this, *scene_, doc, file, err);
    if (!ok) {
        scene_.reset();  // the half-built scene goes before the empty one is made
        startEmptyScene(name, err);
        return false;
    }
    loadError_.clear();
    history_.push_back({name, time_.time});
    if (events_) events_->sceneLoaded(name);
    for (auto& s : systems_) s->sceneLoaded(*scene_);
    scene_->begin();
    trimAfterFrames_ = kTrimAfterFrames;
    return true;
}

void Engine::performLoad(const std::string& name) {
    std::string err;
    loadSceneNow(name, err);
}

void Engine::frame(float realDelta) {
    // Frame time: real time since the last frame, capped, times the time scale.
    const float unscaled = std::clamp(realDelta, 0.0f, Time::kMaxFrame);
    time_.unscaledDeltaTime = unscaled;
    time_.deltaTime = unscaled * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += unscaled;
    ++time_.frameCount;
    sequencer_.setClock(time_.time, time_.frameCount);
    input_.updateAxes(unscaled);
    for (auto& s : systems_) s->beginFrame();

    // 2. Fixed steps (none while the time scale is 0).
    if (time_.timeScale > 0) {
        time_.fixedAccumulator += time_.deltaTime;
        while (time_.fixedAccumulator >= Time::kFixedStep - 1e-7) {
            time_.fixedAccumulator -= Time::kFixedStep;
            scene_->runFixedUpdate();
            for (auto& s : systems_) s->fixedStep(Time::kFixedStep);
        }
    }
    // 3. Per-frame hooks. 4. Timed sequences.
    scene_->runUpdate();
    sequencer_.resume(time_.time, time_.frameCount);
    // 5. Agents, animation, audio. 6. Cameras and the user interface.
    for (auto& s : systems_) s->lateUpdate(time_.deltaTime);
    if (renderEnabled)
        for (auto& s : systems_) s->render();
    for (auto& s : systems_) s->endFrame();
    scene_->endFrame();
    // 7. A scene load asked for during the frame.
    if (pendingLoad_) {
        const std::string name = std::move(*pendingLoad_);
        pendingLoad_.reset();
        performLoad(name);
    }
    // The game writes the time scale directly; the frame in which it changed logs it.
    if (time_.timeScale != loggedTimeScale_) {
        if (events_) events_->timeScale(loggedTimeScale_, time_.timeScale);
        loggedTimeScale_ = time_.timeScale;
    }
    settings_.flush(time_.unscaledTime);
    // A load and the first frames drawn after it free much (parsed files, build scratch,
    // pixels the GL now holds) in among what stays; give those pages back once, after them.
    if (trimAfterFrames_ > 0 && --trimAfterFrames_ == 0) {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
}

void registerCoreComponents(ComponentRegistry&) {}

}  // namespace nw
