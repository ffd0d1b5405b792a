#include "app/run.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/debug_view.h"
#include "app/report.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/input_script.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/platform/gamepad.h"
#include "engine/platform/window.h"
#include "engine/platform/working_set.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/install.h"

namespace nw {

namespace fs = std::filesystem;

namespace {

// The content folder: the one given, else the one installed beside the executable, else
// the source tree's (a build that was never installed).
fs::path findContent(const Options& o, const fs::path& exeDir) {
    if (!o.contentDir.empty()) return o.contentDir;
    for (const fs::path& p :
         {exeDir / "content", exeDir / ".." / "share" / "nightwail" / "content"})
        if (fs::exists(p / "scenes" / "index.json")) return p;
#ifdef NW_SOURCE_CONTENT_DIR
    return NW_SOURCE_CONTENT_DIR;
#else
    return exeDir / "content";
#endif
}

// Navigation meshes and clips built with the game: beside the executable in a build tree,
// beside the content where the game is installed. Empty when there are none.
fs::path findShippedCache(const fs::path& contentDir, const fs::path& exeDir) {
    std::error_code ec;
    for (const fs::path& p : {exeDir / "cache", contentDir / ".." / "cache"})
        if (fs::is_directory(p, ec)) return p;
    return {};
}

bool readText(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Shows a message a player understands in a dialog when there is a window. The message is
// already on standard error (the engine's log printed it), so it is not printed again.
void showDialog(const std::string& message, bool windowed) {
    if (windowed)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Nightwail",
                                 ("The game cannot go on:\n\n" + message).c_str(), nullptr);
}

// Standard error, and the dialog when there is a window.
void tellPlayer(const std::string& message, bool windowed) {
    std::fprintf(stderr, "nightwail: %s\n", message.c_str());
    showDialog(message, windowed);
}

// Where settings and screenshots live: the one given, else SDL's per-user folder, else a
// folder of this user's in the temporary folder, said once, since the system may clear it.
// Empty when none can be had; the settings then say once that nothing will be kept.
fs::path dataFolder(const Options& o, std::string& warning) {
    if (!o.dataDir.empty()) return o.dataDir;
    if (std::string dir = userDataDir(); !dir.empty()) return dir;
    const std::string why = SDL_GetError();
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    const fs::path fallback = tmp / ("nightwail-" + std::to_string(::getuid()));
    fs::create_directories(fallback, ec);
    if (fs::is_directory(fallback, ec)) {
        warning = "there is no user data folder (" + why + "); settings and chapter progress " +
                  "are kept in " + fallback.string() + ", which the system may clear";
        return fallback;
    }
    warning = "there is no user data folder (" + why +
              "); settings and chapter progress will not be kept after this run";
    return {};
}

// Frame pacing, read every frame so that a change in the settings applies at once. With
// vsync (the stored "vsync", on unless 0) the display paces the game and the target frame
// rate is ignored; a driver that does not wait for the display (a virtual X server, some
// compositors) is held to the refresh rate by sleeping. With vsync off the target frame
// rate, when set, is a cap; without one the game runs as fast as it can.
// `due` is when the last frame was to end. Each frame is due one interval after the last,
// so that the sleeps' lateness does not add up (timed from each frame's start, 60 Hz came
// out at 58 frames a second), but never later than one interval after its own start, which
// a display that waits in the swap sets; a frame that ends late times the next from now.
void pace(Window& window, Engine& engine, std::chrono::steady_clock::time_point frameStart,
          std::chrono::steady_clock::time_point& due) {
    using Clock = std::chrono::steady_clock;
    const bool vsync = engine.settings().getInt("vsync", 1) != 0;
    window.setVsync(vsync);
    const int fps = vsync ? window.refreshRate() : engine.time().targetFrameRate;
    if (fps <= 0) return;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    due = std::min(due + interval, frameStart + interval);
    const auto now = Clock::now();
    if (now >= due) {
        due = now;
        return;
    }
    std::this_thread::sleep_until(due);
}

// A recording's replay starts where the recording started: its seed, language, screen
// size, scene and peaceful flag replace the command line's. Its stored settings replace
// those of the data folder given; with none given they live in memory only, so that a
// replay never overwrites the player's own.
void startFromRecording(const ScriptHeader& h, Options& o) {
    o.seed = h.seed;
    if (!h.lang.empty()) o.lang = h.lang;
    if (h.width > 0) o.width = h.width, o.height = h.height;
    if (!h.scene.empty()) o.scene = h.scene;
    o.peaceful = h.peaceful;
}

// F12 in a window: the session so far, as a recording in the data folder.
void saveSessionNow(const SessionRecorder& recorder, const fs::path& dataDir, double end) {
    if (dataDir.empty()) {
        std::fprintf(stderr, "nightwail: no data folder to save the recording in\n");
        return;
    }
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const fs::path file = dataDir / ("recording-" + std::string(stamp) + ".txt");
    std::string err;
    if (recorder.save(file, end, err))
        std::fprintf(stderr, "nightwail: the session so far is saved as %s\n", file.c_str());
    else
        std::fprintf(stderr, "nightwail: %s\n", err.c_str());
}

// The shader compiler's code (see releaseIdleCode) is let go a second after each load,
// when the scene's first sights have been compiled, and again whenever the resident memory
// has grown by some megabytes since (a look twice a second: a read of one line): a new
// sight's compiles map back up to some 25 MB of it. Letting go reads the process's memory
// map, about a millisecond (a few with much to let go), after the swap, where a paced frame
// waits for the display anyway; growth that is not the compiler's costs one such turn.
class CompilerCodeRelease {
  public:
    void afterFrame(Engine& engine) {
        const double now = engine.time().unscaledTime;
        if (engine.sceneHistory().size() != loads_) {
            loads_ = engine.sceneHistory().size();
            due_ = now + kAfterLoad;
        }
        if (now >= nextLook_) {
            nextLook_ = now + kLookEvery;
            if (residentKb() > keptKb_ + kGrowthKb) due_ = std::min(due_, now);
        }
        if (now < due_) return;
        releaseIdleCode(kShaderCompilerLibrary);
        keptKb_ = residentKb();
        due_ = kNever;
    }

  private:
    static constexpr double kAfterLoad = 1.0, kLookEvery = 0.5;  // seconds
    static constexpr double kNever = 1e300;
    static constexpr std::size_t kGrowthKb = 4 * 1024;
    std::size_t loads_ = 0;
    std::size_t keptKb_ = std::numeric_limits<std::size_t>::max() / 2;  // none kept yet
    double due_ = kNever, nextLook_ = 0;
};

// Sanitised builds take the long way out, so that their leak check still sees the whole run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kQuickExit = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kQuickExit = false;
#else
constexpr bool kQuickExit = true;
#endif
#else
constexpr bool kQuickExit = true;
#endif

// The end of a run in a window once everything stored is written: the sound device and the
// window are closed properly, and the rest -- the scene's objects, their GL names, the
// engine's systems, the libraries' own teardown -- goes with the process instead of one by
// one, which the player would otherwise wait through after the window had gone. The system
// still frees every page the process holds, some 0.17 ms a megabyte here; the shader
// compiler's code, a third of them, is let go on a helper thread while the window closes.
[[noreturn]] void leaveNow(Engine& engine, std::unique_ptr<Window>& window,
                           std::unique_ptr<VirtualPad>& virtualPad, int status) {
    engine.settings().saveNow();  // nothing stored is left to a destructor
    std::thread release([] { releaseIdleCode(kShaderCompilerLibrary); });
    if (auto* audio = engine.system<AudioSystem>()) audio->closeDevice();
    virtualPad.reset();
    window.reset();
    SDL_Quit();
    release.join();
    std::fflush(nullptr);  // the event log and anything else still buffered
    std::_Exit(status);
}

}  // namespace

int runGame(const Options& given, const fs::path& exeDir) {
    Options o = given;
    // Input script first: a bad script is the caller's mistake, named by its line.
    std::vector<ScriptEvent> script;
    ScriptHeader header;
    if (!o.inputFile.empty()) {
        std::string text, err;
        if (!readText(o.inputFile, text)) {
            std::fprintf(stderr, "nightwail: cannot read input script %s\n", o.inputFile.c_str());
            return kExitBadInput;
        }
        if (!parseInputScript(text, o.inputFile, script, err, &header)) {
            std::fprintf(stderr, "nightwail: %s\n", err.c_str());
            return kExitBadInput;
        }
        if (header.recording) startFromRecording(header, o);
    }

    EngineConfig cfg;
    cfg.contentDir = findContent(o, exeDir);
    cfg.shippedCache = findShippedCache(cfg.contentDir, exeDir);
    std::string dataWarning;
    if (!header.recording || !o.dataDir.empty()) cfg.dataDir = dataFolder(o, dataWarning);
    cfg.seed = o.seed;
    cfg.language = normalizeLanguage(o.lang.empty() ? preferredLanguage() : o.lang);
    cfg.headless = o.headless;
    cfg.peaceful = o.peaceful;
    cfg.autoplay = o.autoplay;
    // A window for play, an offscreen one for headless screenshots and program baking, none
    // otherwise. What it sets in the environment is set before the engine's helper threads
    // start (the sound device opens on one).
    const bool wantsPicture = !o.headless || !o.screenshot.empty() || o.bakePrograms;
    if (wantsPicture) Window::prepareEnvironment();
    // The window outlives the engine: the renderer and the interface free their GL objects
    // while the context still exists.
    std::unique_ptr<Window> window;
    std::unique_ptr<VirtualPad> virtualPad;  // detached before the window goes
    Engine engine(cfg);
    if (!dataWarning.empty()) engine.log().warn(dataWarning);
    if (header.recording) engine.settings().restore(header.settings);

    installFacilities(engine, o.headless);
    installGame(engine);
    engine.addSystem(std::make_unique<DebugViewSystem>(engine));
    if (!o.events.empty() || !o.debugEvents.empty()) {
        std::string err;
        if (!engine.openEventLog(o.events, o.debugEvents, err)) {
            std::fprintf(stderr, "nightwail: %s\n", err.c_str());
            return kExitFailure;
        }
    }

    if (!o.exportSounds.empty()) {
        std::string err;
        if (!exportSounds(engine, o.exportSounds, err)) {
            std::fprintf(stderr, "nightwail: %s\n", err.c_str());
            return kExitFailure;
        }
        return kExitOk;
    }

    // The fonts are looked for and the first scene read while the window and its context
    // are made (a fault in the scene index is told below, where the window can show it).
    if (auto* ui = engine.system<UiSystem>(); ui && wantsPicture && !o.bakePrograms)
        ui->findFontsAhead();
    std::string indexErr;
    const bool indexRead = !o.bakePrograms && engine.loadSceneIndex(indexErr);
    if (indexRead) engine.prefetchScene(o.scene);
    // Where the window waits for the GL driver to load, the first scene is loaded meanwhile
    // (a scene makes its GL objects when it is first drawn), on a screen of the size asked
    // for, and what it says is told after what the window says, as before; elsewhere it is
    // loaded below, once the window is there.
    std::optional<bool> loadedEarly;
    std::string earlyErr;
    vec2 earlySize(0.0f);
    if (wantsPicture) {
        WindowConfig wc;
        wc.offscreen = o.headless;
        wc.vsync = engine.settings().getInt("vsync", 1) != 0;
        if (o.headless) {
            wc.width = 1920;
            wc.height = 1080;
        }
        if (o.width > 0) {
            wc.width = o.width;
            wc.height = o.height;
        }
        if (indexRead && !o.headless)
            wc.whileDriverLoads = [&, size = vec2(wc.width, wc.height)] {
                earlySize = size;
                engine.input().setScreenSize(size);
                engine.log().hold();
                loadedEarly = engine.loadSceneNow(o.scene, earlyErr);
            };
        std::string err;
        window = Window::open(wc, err);
        engine.log().letGo();
        if (!window) {
            tellPlayer("cannot open the game's window: " + err, false);
            return kExitFailure;
        }
        engine.input().setScreenSize(window->size());
        // A window that came up at another size than asked for (a small display, a window
        // manager's rule) has the scene loaded again below, so that what takes its size from
        // the screen as it is made, the reduced picture, fits the window.
        if (loadedEarly && window->size() != earlySize) loadedEarly.reset();
        if (auto* rs = engine.system<RenderSystem>()) rs->setWindow(window.get());
        // In a window a script's pad lines play a virtual controller through SDL, which
        // the window's event pump then reads as it reads a real one.
        const bool scriptedPad =
            std::any_of(script.begin(), script.end(),
                        [](const ScriptEvent& e) { return e.kind == ScriptEvent::Kind::Pad; });
        if (!o.headless && scriptedPad) {
            virtualPad = std::make_unique<VirtualPad>();
            engine.padFeed = [pad = virtualPad.get()](const PadEvent& e) { pad->apply(e); };
        }
    } else {
        engine.input().setScreenSize(o.width > 0 ? vec2(o.width, o.height) : vec2(1920, 1080));
    }
    engine.renderEnabled = !o.headless;

    if (o.bakePrograms) {
        std::string err;
        auto* rs = engine.system<RenderSystem>();
        auto* ui = engine.system<UiSystem>();
        if (!rs || !ui || !rs->bakePrograms(err) || !ui->bakePrograms()) {
            std::fprintf(stderr, "nightwail: cannot bake the shader programs: %s\n",
                         err.empty() ? "see the warnings above" : err.c_str());
            return kExitFailure;
        }
        return kExitOk;
    }

    // A window always records, so that F12 can hand the session over; a headless run
    // records when asked to.
    std::unique_ptr<SessionRecorder> recorder;
    if (!o.headless || !o.record.empty()) {
        ScriptHeader start;
        start.seed = cfg.seed;
        start.lang = cfg.language;
        start.width = static_cast<int>(engine.input().screenSize().x);
        start.height = static_cast<int>(engine.input().screenSize().y);
        start.scene = o.scene;
        start.peaceful = cfg.peaceful;
        start.settings = engine.settings().values();
        recorder = std::make_unique<SessionRecorder>(start);
        engine.input().setObserver(recorder.get());
    }

    // A window with no font to draw its labels would be a game of blank buttons. Headless
    // runs that render nothing do not need one.
    auto* ui = engine.system<UiSystem>();
    if (ui && wantsPicture && !ui->shapeText("Nightwail")) {
        const std::string fonts =
            "no font can draw the game's text; install the font packages fonts-dejavu-core, "
            "fonts-droid-fallback and fonts-nanum";
        if (!o.headless) {
            tellPlayer(fonts, true);
            return kExitFailure;
        }
        engine.log().warn(fonts + "; on-screen text stays blank in this run");
    }

    std::string err;
    if (!indexRead) {
        engine.log().error(indexErr);
        showDialog(indexErr, !o.headless);
        if (!o.report.empty()) writeReport(engine, o.report);
        return kExitSceneFailed;
    }
    if (loadedEarly) err = earlyErr;
    if (!(loadedEarly ? *loadedEarly : engine.loadSceneNow(o.scene, err))) {
        showDialog(err, !o.headless);
        if (!o.report.empty()) writeReport(engine, o.report);
        return kExitSceneFailed;
    }

    // A headless run with no end given ends after its screenshot, at the end of its input
    // script, or when the walkthrough player is done; failing all of those, after a minute.
    const bool openEnded = o.headless && !o.seconds && !o.frames;
    ScriptPlayer player(std::move(script));
    const double scriptEnd = player.endTime() ? *player.endTime() : player.lastEventTime() + 1.0;
    std::unique_ptr<Autoplay> autoplay;
    if (o.autoplay)
        autoplay = std::make_unique<Autoplay>(engine, cfg.contentDir / "autoplay", o.evasion);
    bool screenshotTaken = false;
    int status = kExitOk;
    // A route may end with the press that loads the next scene: the load gets this long.
    constexpr double kRouteGrace = 20.0;
    double routeEndedAt = -1;  // run time the route ended; -1 while it plays
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    Clock::time_point frameDue = last;  // when the frame just drawn was to end (pacing)
    constexpr double kEps = 1e-9;
    CompilerCodeRelease codeRelease;

    for (;;) {
        Time& t = engine.time();
        const double dt =
            o.headless ? player.frameTime(t.unscaledTime, static_cast<float>(o.dt)) : [&] {
                const auto now = Clock::now();
                const double d = std::chrono::duration<double>(now - last).count();
                last = now;
                return d;
            }();
        // The frame time exactly as the engine will take it: a recording keeps this.
        const float frameDt = std::clamp(static_cast<float>(dt), 0.0f, Time::kMaxFrame);
        if (o.frames && static_cast<long long>(t.frameCount) >= *o.frames) break;
        if (o.seconds && t.unscaledTime + kEps >= *o.seconds) break;
        if (player.endTime() && t.unscaledTime + kEps >= *player.endTime()) break;
        if (recorder) recorder->beginFrame(t.unscaledTime, frameDt);
        if (openEnded && !autoplay) {
            // Done when every task the run was given is done.
            const bool shotDone = o.screenshot.empty() || screenshotTaken;
            const bool scriptDone =
                o.inputFile.empty() || (player.finished() && t.unscaledTime + kEps >= scriptEnd);
            const bool anyTask = !o.screenshot.empty() || !o.inputFile.empty();
            if (anyTask ? (shotDone && scriptDone) : t.unscaledTime + kEps >= 60.0) break;
        }
        engine.input().beginFrame();
        if (window && !window->pollEvents(engine.input())) break;
        player.apply(engine, t.unscaledTime + frameDt);
        if (autoplay) {
            autoplay->drive(static_cast<float>(std::min(dt, 1.0 / 3.0)));
            // Without a route the walkthrough player would stand still for ever.
            if (!autoplay->error().empty()) {
                tellPlayer(autoplay->error(), false);
                status = kExitBadInput;
                break;
            }
            if (!autoplay->finished()) {
                routeEndedAt = -1;
            } else if (routeEndedAt < 0) {
                routeEndedAt = t.unscaledTime;
            } else if (openEnded && t.unscaledTime >= routeEndedAt + kRouteGrace) {
                // A route that ends without quitting: the next scene did not come.
                break;
            }
        }

        if (recorder) {
            recorder->afterInput(engine.input());
            if (window && engine.input().getKeyDown("f12"))
                saveSessionNow(*recorder, cfg.dataDir, t.unscaledTime + frameDt);
        }

        // Headless runs render only the frame of the screenshot.
        const bool shotDue = !o.screenshot.empty() && !screenshotTaken &&
                             t.unscaledTime + dt + kEps >= *o.screenshotAt;
        if (o.headless) engine.renderEnabled = shotDue;
        engine.frame(frameDt);

        if (shotDue) {
            screenshotTaken = true;
            std::string serr;
            auto* rs = engine.system<RenderSystem>();
            if (!rs || !rs->screenshotNow(o.screenshot, serr))
                std::fprintf(stderr, "nightwail: screenshot failed: %s\n", serr.c_str());
        }
        if (!engine.sceneLoadError().empty()) {
            showDialog(engine.sceneLoadError(), !o.headless);
            status = kExitSceneFailed;
            break;
        }
        if (engine.quitRequested()) break;
        if (window) {
            window->setCursorVisible(engine.input().cursorVisible());
            window->swap();
            codeRelease.afterFrame(engine);
            pace(*window, engine, last, frameDue);
        }
    }
    engine.input().setObserver(nullptr);
    engine.settings().saveNow();
    if (recorder && !o.record.empty()) {
        std::string rerr;
        if (!recorder->save(o.record, engine.time().unscaledTime, rerr)) {
            std::fprintf(stderr, "nightwail: %s\n", rerr.c_str());
            if (status == kExitOk) status = kExitFailure;
        }
    }
    if (!o.report.empty() && !writeReport(engine, o.report)) {
        std::fprintf(stderr, "nightwail: cannot write the report %s\n", o.report.c_str());
        if (status == kExitOk) status = kExitFailure;
    }
    if (window && !o.headless && kQuickExit) leaveNow(engine, window, virtualPad, status);
    return status;
}

}  // namespace nw
