#pragma once
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/build_cache.h"
#include "engine/core/events.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/screen_tint.h"
#include "engine/core/sequencer.h"
#include "engine/core/settings.h"
#include "engine/core/system.h"
#include "engine/core/time.h"

namespace nw {

struct EngineConfig {
    std::filesystem::path contentDir;    // scenes/, prefabs/, sounds/, ... below it
    std::filesystem::path dataDir;       // settings.json and screenshots; empty: memory only
    std::filesystem::path shippedCache;  // built entries that came with the game; may be empty
    std::uint64_t seed = 1;
    std::string language = "en";  // normalised system language code
    bool headless = false;
    bool peaceful = false;  // threats take no part in the run
    bool autoplay = false;  // the walkthrough player plays
};

struct SceneLoadRecord {
    std::string name;
    double at;  // game time of the load
};

// The engine: services, the loaded scene, the systems and the frame.
class Engine {
  public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& config() const { return config_; }
    Time& time() { return time_; }
    Input& input() { return input_; }
    Settings& settings() { return settings_; }
    BuildCache& buildCache() { return buildCache_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    AssetStore& assets() { return assets_; }
    ComponentRegistry& registry() { return registry_; }
    Sequencer& sequencer() { return sequencer_; }
    Scene& scene() { return *scene_; }
    const std::string& language() const { return config_.language; }
    // The event log, or null when the run keeps none: callers check before they describe
    // what happened, so a run without one pays nothing.
    EventLog* events() const { return events_.get(); }
    // Starts the event log (see events.h). False with the reason in err.
    bool openEventLog(const std::filesystem::path& file, std::string_view echoKinds,
                      std::string& err);

    // --- Systems ---
    template <class T>
    T& addSystem(std::unique_ptr<T> s) {
        T& ref = *s;
        systems_.push_back(std::move(s));
        sortSystems();
        return ref;
    }
    template <class T>
    T* system() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // --- Scenes ---
    // The scene index (content/scenes/index.json) maps scene names to files.
    bool loadSceneIndex(std::string& err);
    // Asks for a load at the end of this frame; the whole scene is replaced.
    void loadScene(std::string name) { pendingLoad_ = std::move(name); }
    // Loads at once (start-up, tests). False with the message in err: the file, object,
    // component and field are named. The engine is then left with an empty scene.
    bool loadSceneNow(const std::string& name, std::string& err);
    // Reads and parses the named scene's file on a thread of its own, for the next
    // loadSceneNow of that name to take; a start reads its first scene so while the window
    // and its context are made. Needs the scene index; touches nothing else of the engine.
    // Any later load takes or drops what was read, so nothing read early goes stale.
    void prefetchScene(const std::string& name);
    // Loads a scene from JSON text (tests, tools). `file` names it in messages.
    bool loadSceneFromJson(const std::string& name, const std::string& text,
                           const std::string& file, std::string& err);
    const std::string& sceneLoadError() const { return loadError_; }
    const std::vector<SceneLoadRecord>& sceneHistory() const { return history_; }
    std::filesystem::path sceneFile(const std::string& name) const;

    // --- The frame ---
    // One frame with this much real (or fixed) time since the last. The host polls input
    // into input() before calling it.
    void frame(float realDelta);
    // Whether render() runs this frame (headless runs render only for screenshots).
    bool renderEnabled = true;

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // A button's screen-space centre by scene object id, for "press" in input scripts;
    // set by the user-interface system. Empty when the object is missing or hidden.
    std::function<std::optional<vec2>(const std::string& id)> buttonCentre;
    // Where an input script's "pad" lines go: straight into input() when empty; a windowed
    // run sets it to a virtual controller, so that they travel the platform's own path.
    std::function<void(const PadEvent&)> padFeed;
    // Whether the user interface will paint every pixel of the screen opaquely this frame
    // (a loading screen); set by the user-interface system and asked by the renderer as it
    // starts drawing, which then leaves out the cameras that draw to the screen.
    std::function<bool()> interfaceCoversScreen;
    // What the interface will lay over the screen first this frame (see ScreenTint); null
    // for nothing. Asked by the renderer before the copy that fills the screen with the last
    // camera's picture, which sets `applied` when it blended the rectangles; the interface
    // then leaves them out where the copy blended them.
    std::function<ScreenTint*()> interfaceTint;

  private:
    void sortSystems();
    void performLoad(const std::string& name);
    // After a failed load: an empty, running scene, with the message kept and logged.
    void startEmptyScene(const std::string& name, const std::string& err);

    EngineConfig config_;
    Time time_;
    Input input_;
    Settings settings_;
    BuildCache buildCache_;
    Log log_;
    Random random_;
    AssetStore assets_;
    ComponentRegistry registry_;
    Sequencer sequencer_;
    std::vector<std::unique_ptr<System>> systems_;
    struct ParsedScene {
        std::string name;
        std::filesystem::path file;
        bool read = false, parsed = false;
        nlohmann::json doc;
        std::string err;  // the parse's
    };
    static ParsedScene readScene(std::string name, std::filesystem::path file);
    bool loadParsedScene(const std::string& name, bool parsed, const nlohmann::json& doc,
                         const std::string& file, std::string& err);

    std::future<ParsedScene> prefetch_;
    std::unique_ptr<Scene> scene_;
    std::map<std::string, std::string> sceneIndex_;
    std::optional<std::string> pendingLoad_;
    std::string loadError_;
    std::vector<SceneLoadRecord> history_;
    bool quitRequested_ = false;
    std::unique_ptr<EventLog> events_;
    float loggedTimeScale_ = 1;  // the time scale the event log last saw
    static constexpr int kTrimAfterFrames = 3;
    int trimAfterFrames_ = 0;  // frames left until freed memory goes back to the system
};

// Registers the components the core itself provides.
void registerCoreComponents(ComponentRegistry& registry);

}  // namespace nw
