// Both chapters as a player meets them, printed as tables.
//
//   bench_play                 loads (cold and warm) and the simulated frame in steady play
//   bench_play --render WxH    rendered frames of the menu, the loading overlays and steady
//                              play in an offscreen window of that size (software
//                              rasteriser; each frame ends with glFinish)
//   --shots DIR                with --render: the last frame of each row saved as a PNG
//                              there (menu.png, chapter_one_overlay.png, ...), to compare
//                              pictures before and after a change to the renderer
//   --only ROW                 with --render: only the rows whose label starts with ROW
//   --frame-times FILE         with --render: every timed frame of every row written there,
//                              one line each (row, frame, wall, cpu, game thread ms), to see
//                              which frames make a row's p99 (scripts/frame_times.py reads it)
//   --interface-ab             with --render: the interface hidden every other frame, each
//                              row printed twice, its frames with the interface and those
//                              without: within one process, what drawing the interface costs
//                              (where an opaque screen covers the view, its frames without
//                              it draw the view it hid)
//
// A wall-time spike without a processor-time spike is time the process waited (another
// program had the cores). "game thread" is the median processor time of the game's own thread
// (simulation, draw submission, and the rasteriser's vertex work and binning, which run on
// it): with many rasteriser threads it is the frame's serial part, and moves less with the
// machine's load than the wall time. allocs/frame counts the process's C++ heap allocations: the
// game's, and those of the rasteriser's shader compiler, which builds a shader variant the first
// time a draw needs it (a frame that does so is a spike). The end camera rows begin 4.2 s after the
// chapter's goal is reached (the fade from black over) and end before the end screen comes; the map
// rows have the map opened in steady play; "menu: chapters" and "menu: settings" have that panel
// open over the menu. Steady play starts once the loading overlay and the opening are over (the
// rules screen dismissed, as a player does); from then on the player is held a few metres in front
// of the chapter's threat, so that the monster hunts (and the clown follows) for the whole
// measurement without ever catching anyone. A cold load is the first in a fresh engine with an
// empty data folder, as on a first start: only what the build ships beside the game
// (build/release/app/cache) serves; "none shipped" is the same without it (everything synthesised
// and built); a warm load is the next one, as when the chapter is entered again; a restart is the
// first load of a new engine over the data folder the cold one filled. Figures are wall time: run
// pinned (taskset) and take the best of a few runs on a busy machine; scripts/bench_play.sh does
// both.
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "bench/count_allocations.h"
#include "engine/core/engine.h"
#include "engine/platform/window.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/flow/car.h"
#include "game/flow/menu.h"
#include "game/flow/menuSettings.h"
#include "game/flow/startScreen.h"
#include "game/install.h"
#include "game/threats/Ai_Sirenna.h"
#include "game/threats/ai_clown.h"

namespace {

using namespace nw;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
bool gInterfaceAb = false;                // --interface-ab
constexpr double kOpeningSeconds = 25;    // overlay and opening, then steady play
constexpr double kOpeningCameraAt = 8.5;  // the overlay gone, the opening's shot on screen

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Processor time of the whole process (the rasteriser's threads included), milliseconds.
double cpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Processor time of the calling thread alone (the game's: simulation, draw submission and the
// rasteriser's vertex work and binning, which run on it), milliseconds.
double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double residentMegabytes() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

struct Spread {
    double median = 0, p99 = 0, max = 0;
};
Spread spread(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}

struct Chapter {
    const char* label;
    const char* scene;
    const char* file;  // picture names
};
constexpr Chapter kChapters[] = {{"chapter one", "test 2", "chapter_one"},
                                 {"chapter two", "test 3", "chapter_two"}};

// A fresh engine with its own empty data folder, as on a first start.
struct Run {
    fs::path data;
    std::unique_ptr<Engine> engine;
    Window* window = nullptr;

    bool keepData = false;

    // A fresh engine; with `reuse`, over the data folder of an earlier run (its cache warm).
    // shipped: what the build made beside the game serves too.
    explicit Run(Window* w = nullptr, const fs::path& reuse = {}, bool shipped = true) : window(w) {
        data = !reuse.empty() ? reuse
                              : fs::temp_directory_path() /
                                    ("nightwail_bench_" + std::to_string(::getpid()) + "_" +
                                     std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(data);
        EngineConfig cfg;
        cfg.contentDir = std::string(NW_SOURCE_DIR) + "/content";
        if (const char* c = std::getenv("NW_BENCH_CONTENT")) cfg.contentDir = c;
        cfg.dataDir = data;
        if (shipped) cfg.shippedCache = NW_SHIPPED_CACHE_DIR;
        cfg.headless = true;
        engine = std::make_unique<Engine>(cfg);
        engine->log().quiet = true;
        installFacilities(*engine, true);
        installGame(*engine);
        engine->renderEnabled = false;
        if (window) {
            engine->system<RenderSystem>()->setWindow(window);
            engine->input().setScreenSize(window->size());
        } else {
            engine->input().setScreenSize({1920, 1080});
        }
        std::string err;
        if (!engine->loadSceneIndex(err)) {
            std::fprintf(stderr, "bench_play: %s\n", err.c_str());
            std::exit(1);
        }
    }
    ~Run() {
        engine.reset();
        std::error_code ec;
        if (!keepData) fs::remove_all(data, ec);
    }

    // Milliseconds the load took.
    double load(const char* scene) {
        std::string err;
        const auto t0 = Clock::now();
        if (!engine->loadSceneNow(scene, err)) {
            std::fprintf(stderr, "bench_play: %s\n", err.c_str());
            std::exit(1);
        }
        return ms(t0, Clock::now());
    }

    // Keeps the player a few metres ahead of the threat: inside its hunting range, outside
    // its catching range.
    void holdPlayerBeforeThreat() {
        if (huntScene_ != &engine->scene()) findThreat();
        if (!player_ || !threat_) return;
        const Transform& t = threat_->transform();
        vec3 fwd = t.forward();
        fwd.y = 0;
        if (glm::length(fwd) < 1e-3f) fwd = {0, 0, 1};
        vec3 p = t.position() + glm::normalize(fwd) * ahead_;
        p.y = player_->transform().position().y;
        player_->transform().setPosition(p);
    }
    void findThreat() {
        Scene& s = engine->scene();
        huntScene_ = &s;
        // A player reads the rules and goes on: steady play has the screen dismissed.
        if (auto* rules = s.findComponent<startScreen>()) rules->skip();
        player_ = s.findWithTag("Player");
        threat_ = nullptr;
        if (auto* m = s.findComponent<Ai_Sirenna>()) {
            threat_ = &m->gameObject();
            ahead_ = 0.5f * (Ai_Sirenna::kCloseRange + Ai_Sirenna::kCatchRange);
        } else if (auto* c = s.findComponent<ai_clown>()) {
            threat_ = &c->gameObject();
            ahead_ = std::max(ai_clown::kHoldRange + 1.0f, 0.5f * c->radius);
        }
    }
    const Scene* huntScene_ = nullptr;
    GameObject* player_ = nullptr;
    GameObject* threat_ = nullptr;
    float ahead_ = 0;

    // One frame as the game runs it: its wall milliseconds, and the processor milliseconds of
    // the whole process and of the game's thread.
    struct FrameTimes {
        double wall, cpu, thread;
    };
    FrameTimes frame(bool hunted, bool render) {
        engine->renderEnabled = render;
        const double c0 = cpuMs(), th0 = threadCpuMs();
        const auto t0 = Clock::now();
        engine->input().beginFrame();
        if (hunted) holdPlayerBeforeThreat();
        engine->frame(kDt);
        if (render) glFinish();
        return {ms(t0, Clock::now()), cpuMs() - c0, threadCpuMs() - th0};
    }
    struct Times {
        std::vector<double> wall, cpu, thread;
        std::size_t allocations = 0;  // C++ heap allocations over all the frames
    };
    // `beforeFrame`, when given, is called with each frame's index before it runs (a row
    // that alternates two versions of its scene); such a row keeps its interface shown.
    Times frames(int n, bool hunted, bool render,
                 const std::function<void(int)>& beforeFrame = nullptr) {
        Times out;
        out.wall.reserve(std::size_t(n));
        out.cpu.reserve(std::size_t(n));
        out.thread.reserve(std::size_t(n));
        UiSystem* ui = gInterfaceAb && !beforeFrame ? engine->system<UiSystem>() : nullptr;
        const std::size_t before = bench::gAllocations;
        for (int i = 0; i < n; ++i) {
            if (ui) ui->setHidden(i % 2 == 1);
            if (beforeFrame) beforeFrame(i);
            const FrameTimes f = frame(hunted, render);
            out.wall.push_back(f.wall);
            out.cpu.push_back(f.cpu);
            out.thread.push_back(f.thread);
        }
        if (ui) ui->setHidden(false);
        out.allocations = bench::gAllocations - before;
        return out;
    }
    // A key pressed for one frame and let go in the next.
    void press(const char* key) {
        for (const bool down : {true, false}) {
            engine->input().beginFrame();
            engine->input().keyEvent(key, down);
            engine->frame(kDt);
        }
    }
    void skip(double seconds) {
        for (int i = 0; i < int(seconds / kDt); ++i) frame(false, false);
    }
};

void simulationTable(int frames) {
    std::printf("Simulated frames (no rendering), %d steady frames of 1/60 s, threat hunting\n",
                frames);
    std::printf("%-12s %10s %12s %10s %10s %10s %10s %12s\n", "", "cold ms", "none shipped",
                "warm ms", "restart ms", "median us", "p99 us", "resident MB");
    for (const Chapter& c : kChapters) {
        fs::path data;
        double cold = 0, bare = 0, warm = 0, restart = 0;
        Spread s;
        double resident = 0;
        {
            Run run;
            run.keepData = true;
            data = run.data;
            cold = run.load(c.scene);
            warm = run.load(c.scene);
            run.skip(kOpeningSeconds);
            run.frames(60, true, false);
            s = spread(run.frames(frames, true, false).wall);
            resident = residentMegabytes();
        }
        {
            Run again(nullptr, data);
            again.keepData = false;
            restart = again.load(c.scene);
        }
        {  // last, so that the cold load above pays whatever a process pays once
            Run unshipped(nullptr, {}, false);
            bare = unshipped.load(c.scene);
        }
        std::printf("%-12s %10.1f %12.1f %10.1f %10.1f %10.1f %10.1f %12.1f\n", c.label, cold, bare,
                    warm, restart, s.median * 1000, s.p99 * 1000, resident);
    }
}

// `only`, when not empty, picks the rows whose label starts with it ("menu", "chapter one").
void renderTable(int width, int height, int frames, const std::string& shots,
                 const std::string& only, const std::string& frameTimes) {
    WindowConfig wc;
    wc.offscreen = true;
    wc.width = width;
    wc.height = height;
    std::string err;
    auto window = Window::open(wc, err);
    if (!window) {
        std::fprintf(stderr, "bench_play: %s\n", err.c_str());
        std::exit(1);
    }
    std::printf(
        "Rendered frames at %d x %d, ms with glFinish (wall; processor time of all "
        "threads, and of the game's thread alone)\n",
        width, height);
    const int labelWidth = gInterfaceAb ? 44 : 30;
    std::printf("%-*s %8s %8s %8s %10s %8s %11s %12s\n", labelWidth, "", "median", "p99", "max",
                "cpu median", "cpu p99", "game thread", "allocs/frame");
    std::FILE* perFrame = nullptr;
    if (!frameTimes.empty() && !(perFrame = std::fopen(frameTimes.c_str(), "w")))
        std::fprintf(stderr, "bench_play: cannot write %s\n", frameTimes.c_str());
    if (perFrame) std::fprintf(perFrame, "row\tframe\twall\tcpu\tgame_thread\n");
    auto timesRow = [perFrame, labelWidth](const std::string& label, const Run::Times& t) {
        if (perFrame)
            for (std::size_t i = 0; i < t.wall.size(); ++i)
                std::fprintf(perFrame, "%s\t%zu\t%.3f\t%.3f\t%.3f\n", label.c_str(), i, t.wall[i],
                             t.cpu[i], t.thread[i]);
        const Spread s = spread(t.wall);
        const Spread cpu = spread(t.cpu);
        std::printf("%-*s %8.2f %8.2f %8.2f %10.2f %8.2f %11.2f %12.1f\n", labelWidth,
                    label.c_str(), s.median, s.p99, s.max, cpu.median, cpu.p99,
                    spread(t.thread).median,
                    static_cast<double>(t.allocations) / static_cast<double>(t.wall.size()));
    };
    // A row whose frames alternate two ways, as its even and its odd frames.
    const auto alternate = [](const Run::Times& t) {
        std::array<Run::Times, 2> half;
        for (std::size_t i = 0; i < t.wall.size(); ++i) {
            Run::Times& o = half[i % 2];
            o.wall.push_back(t.wall[i]);
            o.cpu.push_back(t.cpu[i]);
            o.thread.push_back(t.thread[i]);
        }
        // Allocations are counted for the whole row: each half shows the row's rate.
        for (Run::Times& o : half)
            o.allocations = t.allocations * o.wall.size() / std::max<std::size_t>(t.wall.size(), 1);
        return half;
    };
    // With --interface-ab the even frames had the interface and the odd ones not.
    auto row = [&](const std::string& label, const Run::Times& t) {
        if (!gInterfaceAb) return timesRow(label, t);
        const auto half = alternate(t);
        timesRow(label, half[0]);
        timesRow(label + " (no interface)", half[1]);
    };
    // The picture of the frame just timed (nothing swapped it away).
    auto shot = [&](Run& run, const char* name) {
        if (shots.empty()) return;
        std::string err;
        const fs::path file = fs::path(shots) / (std::string(name) + ".png");
        if (!run.engine->system<RenderSystem>()->screenshotNow(file, err))
            std::fprintf(stderr, "bench_play: %s\n", err.c_str());
    };
    const auto wanted = [&](const std::string& label) {
        return only.empty() || label.compare(0, only.size(), only) == 0;
    };
    if (wanted("menu")) {
        Run run(window.get());
        run.load("test 1");
        run.frames(30, false, true);  // GL objects made, clips warm
        row("menu: intro screen", run.frames(frames, false, true));
        shot(run, "menu_intro");
        // "e" dismisses the intro as a touch player's tap does (Return would leave the
        // keyboard's focus outlined); then the menu itself, over its turning 3D scene.
        run.press("e");
        run.frames(30, false, true);
        // NW_BENCH_AB: the scene holds two versions of its world, "worldA" and "worldB", shown
        // on alternate frames and timed apart.
        GameObject* abA =
            std::getenv("NW_BENCH_AB") ? run.engine->scene().findById("worldA") : nullptr;
        GameObject* abB = abA ? run.engine->scene().findById("worldB") : nullptr;
        const auto timed = [&](const std::string& label) {
            if (!abA || !abB) return row(label, run.frames(frames, false, true));
            const auto half = alternate(run.frames(2 * frames, false, true, [&](int i) {
                abA->setActive(i % 2 == 0);
                abB->setActive(i % 2 == 1);
            }));
            row(label + " [A]", half[0]);
            row(label + " [B]", half[1]);
        };
        timed("menu");
        shot(run, "menu");
        // The chapter panel and the settings panel, each over the menu.
        const auto panelRow = [&](const char* label, const char* file, auto open, auto close) {
            open();
            run.frames(30, false, true);
            timed(label);
            shot(run, file);
            close();
        };
        if (auto* m = run.engine->scene().findComponent<menu>())
            panelRow(
                "menu: chapters", "menu_chapters", [m] { m->StartPlay(); }, [m] { m->Back(); });
        if (auto* st = run.engine->scene().findComponent<menuSettings>())
            panelRow(
                "menu: settings", "menu_settings", [st] { st->open(); }, [st] { st->back(); });
    }
    for (const Chapter& c : kChapters) {
        if (!wanted(c.label)) continue;
        Run run(window.get());
        run.load(c.scene);
        run.frames(30, false, true);
        const int overlayFrames = std::min(frames, 240);
        row(std::string(c.label) + ": loading overlay", run.frames(overlayFrames, false, true));
        shot(run, (std::string(c.file) + "_overlay").c_str());
        // The opening's shot, from 8.5 s (the overlay gone) on.
        run.skip(kOpeningCameraAt - (30 + overlayFrames) * kDt);
        const int openingFrames = std::min(frames, 240);
        row(std::string(c.label) + ": opening", run.frames(openingFrames, false, true));
        shot(run, (std::string(c.file) + "_opening").c_str());
        run.skip(kOpeningSeconds - kOpeningCameraAt - openingFrames * kDt);
        run.frames(30, true, true);
        row(std::string(c.label) + ": steady play", run.frames(frames, true, true));
        shot(run, (std::string(c.file) + "_play").c_str());
        // The chapter's goal reached: the screen is black from 1 s to 3 s, then fades back to
        // the end camera, which watches the car drive off until the end screen comes at 7 s.
        if (auto* ending = run.engine->scene().findComponent<car>()) {
            ending->end = 3;
            run.skip(4.2);
            row(std::string(c.label) + ": end camera",
                run.frames(std::min(frames, 160), false, true));
            shot(run, (std::string(c.file) + "_end").c_str());
        }
        // The map opened ("m") in steady play: its camera draws over the player's view.
        Run mapped(window.get());
        mapped.load(c.scene);
        mapped.skip(kOpeningSeconds);
        mapped.frames(30, true, true);
        mapped.press("m");
        mapped.frames(30, true, true);
        row(std::string(c.label) + ": map open", mapped.frames(std::min(frames, 160), true, true));
        shot(mapped, (std::string(c.file) + "_map").c_str());
    }
    if (perFrame) std::fclose(perFrame);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    int width = 0, height = 0;
    std::string shots, only, frameTimes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            frames = std::max(10, std::atoi(argv[++i]));
        } else if (a == "--render" && i + 1 < argc &&
                   std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) {
        } else if (a == "--shots" && i + 1 < argc) {
            shots = argv[++i];
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--frame-times" && i + 1 < argc) {
            frameTimes = argv[++i];
        } else if (a == "--interface-ab") {
            gInterfaceAb = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_play [--frames N] [--render WIDTHxHEIGHT [--shots DIR] "
                         "[--only ROW] [--frame-times FILE] [--interface-ab]]\n");
            return 2;
        }
    }
    if (width > 0 && height > 0)
        renderTable(width, height, frames, shots, only, frameTimes);
    else
        simulationTable(frames);
    return 0;
}
