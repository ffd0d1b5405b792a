#include "engine/platform/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <limits.h>
#include <sched.h>
#include <strings.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "engine/core/background.h"
#include "engine/core/input.h"
#include "engine/platform/working_set.h"

namespace nw {

namespace {

std::uint64_t gGeneration = 0;  // of the live context; 0 for none
std::uint64_t gLastGeneration = 0;
bool gGles = false;

// Tries one kind of context on a fresh window; null window and context on failure.
bool makeContext(const WindowConfig& c, bool es, SDL_Window*& window, SDL_GLContext& ctx,
                 std::string& err) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!c.offscreen) flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window = SDL_CreateWindow(c.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(1, c.width), std::max(1, c.height), flags);
    if (!window) {
        err = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    ctx = SDL_GL_CreateContext(window);
    if (!ctx) {
        err = std::string("cannot create an OpenGL ") + (es ? "ES 3.0" : "3.3 core") +
              " context: " + SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    return true;
}

// The value this process put in LP_NUM_THREADS, so that a later window may change its own
// choice but never the user's; empty until then.
std::string gThreadsAsked;

// Before the first context of a window: the software rasteriser reads LP_NUM_THREADS when
// it starts, and left alone starts one drawing thread per core. Returns the number asked
// for, or -1 when the user's own value (or an unknown core count) stands.
int askRasteriserThreads(int pacedRate) {
    const char* set = std::getenv("LP_NUM_THREADS");
    if (set && gThreadsAsked != set) return -1;
    const int cores = usableCores();
    if (cores <= 0) return -1;
    const int threads = rasteriserThreadsFor(cores, pacedRate);
    gThreadsAsked = std::to_string(threads);
    setenv("LP_NUM_THREADS", gThreadsAsked.c_str(), 1);
    return threads;
}

bool softwareRasteriser() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer && std::strstr(renderer, "llvmpipe");
}

// The software rasteriser allocates its vertex buffers at every draw and frees them after:
// with the C library's defaults each free gave the top of the heap back to the system, and
// the next draw faulted fresh pages in again (some 300 page faults a frame in a window).
// Kept up to a few megabytes, the same pages serve every frame.
void keepFreedMemoryForTheRasteriser() {
#if defined(__GLIBC__)
    constexpr int kTopPad = 4 << 20;
    mallopt(M_TOP_PAD, kTopPad);
#endif
}

// Once a process: what the software rasteriser was given, on standard error with the rest
// of the game's log. Other drivers ignore the variable and are not mentioned.
void logRasteriserThreads(int asked, int pacedRate) {
    static bool said = false;
    if (said) return;
    said = true;
    if (asked < 0) {
        const char* set = std::getenv("LP_NUM_THREADS");
        std::fprintf(stderr, "nightwail: rasteriser threads: %s (LP_NUM_THREADS as given)\n",
                     set ? set : "one a core");
        return;
    }
    if (pacedRate > 0)
        std::fprintf(stderr,
                     "nightwail: rasteriser threads: %d (%d cores, paced by vsync at %d Hz)\n",
                     asked, usableCores(), pacedRate);
    else
        std::fprintf(stderr, "nightwail: rasteriser threads: %d (%d cores)\n", asked,
                     usableCores());
}

// The game reads keys, never typed text, yet opening a window on X11 (and on Wayland)
// parses the locale's table of compose sequences for text input: half a megabyte of text,
// some 16 ms of every start. An empty table changes no key the game sees. A table the user
// named stands; a game that takes typed text one day must drop this.
void skipComposeTable() {
    setenv("XCOMPOSEFILE", "/dev/null", 0);
}

// A window on X11 where no GPU is to be had draws with Mesa's software rasteriser, whose
// driver brings the JIT compiler and its libraries: the most of a start's loading, some
// tens of milliseconds, all on the game's thread as the window was made. There they are
// loaded on a helper thread while SDL starts its video on the game's. The loader holds its
// lock all that time, so SDL's own libraries are loaded first (see open), and open takes
// the result before it changes the environment or makes the context.
class DriverAhead {
  public:
    // Whether that is the case: a display and no Wayland one (SDL would open the window
    // there), no other GL library, GL platform or vendor asked for, and no GPU render node
    // (with one, Mesa loads that GPU's driver). Read on the game's thread.
    static bool expected() {
        const auto set = [](const char* name) {
            const char* v = std::getenv(name);
            return v && *v;
        };
        if (!set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_OPENGL_LIBRARY") ||
            set("SDL_VIDEO_X11_FORCE_EGL"))
            return false;
        if (const char* d = std::getenv("SDL_VIDEODRIVER"); d && *d && strcasecmp(d, "x11"))
            return false;
        if (const char* v = std::getenv("__GLX_VENDOR_LIBRARY_NAME"); v && *v && strcmp(v, "mesa"))
            return false;
        std::error_code ec;
        for (const auto& node : std::filesystem::directory_iterator("/dev/dri", ec))
            if (node.path().filename().string().rfind("renderD", 0) == 0) return false;
        return true;
    }

    void start() {
        if (loading_.valid() || !handles_.empty()) return;
        const char* path = std::getenv("LIBGL_DRIVERS_PATH");
        // At the game's own priority: the game's thread soon waits for it.
        loading_ = std::async(std::launch::async,
                              [folders = std::string(path ? path : "")] { return load(folders); });
    }

    // Waits for the load under way, if any.
    void take() {
        if (loading_.valid()) handles_ = loading_.get();
    }

    // For a window that did not open or a context that is another driver's: what was
    // loaded goes back.
    void release() {
        take();
        for (auto h = handles_.rbegin(); h != handles_.rend(); ++h) dlclose(*h);
        handles_.clear();
    }

  private:
    // Opened as their users open them: SDL the GL library, that Mesa's GLX, and GLX the
    // driver, from LIBGL_DRIVERS_PATH's first folder that has it, else from the folder
    // beside GLX. What is not found is left to the window to fail on.
    static std::vector<void*> load(const std::string& driverFolders) {
        std::vector<void*> handles;
        const auto open = [&](const std::string& file, int mode) {
            void* h = dlopen(file.c_str(), mode);
            if (h) handles.push_back(h);
            return h;
        };
        void* glx = nullptr;
        if (!open("libGL.so.1", RTLD_NOW | RTLD_LOCAL) ||
            !(glx = open("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL)))
            return handles;
        std::vector<std::string> folders;
        for (std::size_t at = 0; at <= driverFolders.size();) {
            const std::size_t colon = std::min(driverFolders.find(':', at), driverFolders.size());
            if (colon > at) folders.push_back(driverFolders.substr(at, colon - at));
            at = colon + 1;
        }
        if (char origin[PATH_MAX]; folders.empty() && dlinfo(glx, RTLD_DI_ORIGIN, origin) == 0)
            folders.push_back(std::string(origin) + "/dri");
        for (const std::string& folder : folders) {
            const std::string driver = folder + "/swrast_dri.so";
            if (access(driver.c_str(), R_OK) != 0) continue;
            open(driver, RTLD_NOW | RTLD_GLOBAL);
            break;
        }
        return handles;
    }

    std::future<std::vector<void*>> loading_;
    std::vector<void*> handles_;  // in the order loaded; kept while the process runs
};

DriverAhead gDriverAhead;

}  // namespace

int usableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return 0;
}

int rasteriserThreads() {
    if (glContextGeneration() == 0 || !softwareRasteriser()) return -1;
    const char* set = std::getenv("LP_NUM_THREADS");
    if (!set || !*set) return std::max(usableCores(), 0);
    return std::max(std::atoi(set), 0);
}

int rasteriserThreadsFor(int cores, int pacedRate) {
    // One core: the game's own thread draws; handing tiles over would only add waiting.
    if (cores <= 1) return 0;
    // The game's thread shares the cores with the drawing threads (it simulates, and sorts
    // the next triangles into tiles while they draw). With one drawing thread a core, the
    // one that loses its core to it holds up the end of the pass: on two cores the slowest
    // frames took twice the median. One thread more than cores evens that out.
    const int threads = cores + 1;
    constexpr int kMostThreads = 32;  // the most the rasteriser starts
    if (pacedRate <= 0) return std::min(threads, kMostThreads);
    // A game paced by the display needs each frame only within the refresh interval, and a
    // drawing thread more costs processor time in every pass (waking, meeting the others,
    // cold caches): paced at 60 Hz it gets the three threads that hold the two-core budget,
    // and as many more as a faster display shortens the interval.
    constexpr int kThreadsAt60Hz = 3;
    const int paced = (kThreadsAt60Hz * pacedRate + 59) / 60;
    return std::min({threads, paced, kMostThreads});
}

void Window::prepareEnvironment() {
    skipComposeTable();
    askRasteriserThreads(0);  // a window paced by vsync changes the number as it opens
}

std::uint64_t glContextGeneration() {
    return gGeneration;
}
bool glContextIsGles() {
    return gGles;
}

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& err) {
    if (config.offscreen) {
        // Renders through EGL on the software rasteriser; no display is needed.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    skipComposeTable();
    // Touches and the mouse are told apart: no synthesised events either way.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL's events load what SDL looks up for itself (the session bus's library); its video
    // then loads nothing until the window's GL library, so the GL driver loads meanwhile.
    const bool eventsFirst =
        !config.offscreen && DriverAhead::expected() && SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (eventsFirst) gDriverAhead.start();
    const bool videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (eventsFirst) SDL_QuitSubSystem(SDL_INIT_EVENTS);  // the video holds them from here
    if (!videoStarted) {
        err = std::string("cannot start SDL video: ") + SDL_GetError();
        gDriverAhead.release();
        return nullptr;
    }
    // With no display SDL falls back to a driver that shows nothing: a window nobody sees,
    // a game nobody can end. Only a run that asks for that driver gets it.
    if (!config.offscreen) {
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        const bool invisible =
            driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
        if (invisible && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
            err = std::string("there is no display to show a window on (SDL has only its \"") +
                  driver + "\" video driver; is DISPLAY or WAYLAND_DISPLAY set?); " +
                  "use --headless for a run without a window";
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            gDriverAhead.release();
            return nullptr;
        }
    }
    // The rasteriser starts with the first window's context (SDL makes one as it opens the
    // first window), so its threads are asked for before that, by the refresh rate of the
    // display the window opens on.
    const bool paced = config.vsync && !config.offscreen;
    int pacedRate = 0;
    if (SDL_DisplayMode mode; paced)
        pacedRate = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0
                        ? mode.refresh_rate
                        : 60;
    if (eventsFirst && config.whileDriverLoads) config.whileDriverLoads();
    gDriverAhead.take();
    const int threadsAsked = askRasteriserThreads(pacedRate);
    std::unique_ptr<Window> w(new Window());  // private constructor
    w->offscreen_ = config.offscreen;
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext ctx = nullptr;
    std::string coreErr;
    if (makeContext(config, false, sdlWindow, ctx, coreErr)) {
        w->gles_ = false;
    } else if (std::string esErr; makeContext(config, true, sdlWindow, ctx, esErr)) {
        w->gles_ = true;
    } else {
        err = coreErr + "; " + esErr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gDriverAhead.release();
        return nullptr;
    }
    w->window_ = sdlWindow;
    w->context_ = ctx;
    SDL_GL_MakeCurrent(sdlWindow, ctx);
    gGeneration = ++gLastGeneration;
    gGles = w->gles_;
    if (softwareRasteriser()) {
        keepFreedMemoryForTheRasteriser();
        if (!config.offscreen) w->mapPictureAhead();
        logRasteriserThreads(threadsAsked, pacedRate);
    } else {
        gDriverAhead.release();
    }
    w->setVsync(paced);
    return w;
}

// On X11 the software rasteriser draws the window's picture into a shared memory segment
// that the X server shows, made with the context. Its pages are mapped by a helper thread
// while the game's thread loads the scene and builds the first frame; left to the first
// frame, the drawing threads took a page fault for each page (a thousand, half of the
// first swap on a virtual machine). Mapping a page writes nothing, so the picture is the
// same whichever thread gets to a page first.
void Window::mapPictureAhead() {
    pictureMapped_ = startBehindTheGame([] { return mapSharedSegmentsNow(); });
}

Window::~Window() {
    if (pictureMapped_.valid()) pictureMapped_.wait();
    if (context_) {
        gGeneration = 0;
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

vec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

void Window::setVsync(bool on) {
    const int interval = on ? 1 : 0;
    if (interval == vsync_) return;
    vsync_ = interval;
    // Adaptive vsync first where the driver has it; plain vsync otherwise.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(interval);
}

int Window::refreshRate() const {
    if (refreshRate_ > 0) return refreshRate_;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    refreshRate_ =
        display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
            ? mode.refresh_rate
            : 60;
    return refreshRate_;
}

void Window::setCursorVisible(bool visible) {
    const int v = visible ? 1 : 0;
    if (v == cursor_) return;
    cursor_ = v;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void Window::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

int Window::fingerIndex(std::int64_t sdlFinger, bool allocate) {
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == sdlFinger) return static_cast<int>(i);
    if (!allocate) return -1;
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == -1) {
            fingers_[i] = sdlFinger;
            return static_cast<int>(i);
        }
    fingers_.push_back(sdlFinger);
    return static_cast<int>(fingers_.size() - 1);
}

bool Window::pollEvents(Input& input) {
    // Controllers are started once the first frame has been shown: it does not need them,
    // and starting them (a look through the system's input devices) takes some milliseconds.
    // Controllers already plugged in then arrive as events, as at any start.
    if (!offscreen_ && ++polls_ == 2) {
        std::string padErr;
        if (!gamepads_.start(padErr))
            std::fprintf(stderr, "nightwail: %s; playing without them\n", padErr.c_str());
    }
    const vec2 px = size();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Mouse events come in window points; the drawable may have more pixels (high DPI).
    const vec2 pointScale(ww > 0 ? px.x / static_cast<float>(ww) : 1.0f,
                          wh > 0 ? px.y / static_cast<float>(wh) : 1.0f);
    const auto mousePos = [&](int x, int y) {
        return vec2(static_cast<float>(x) * pointScale.x,
                    px.y - static_cast<float>(y) * pointScale.y);
    };
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.releaseAll();
                if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) refreshRate_ = 0;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                const bool down = e.type == SDL_KEYDOWN;
                if (down && e.key.keysym.sym == SDLK_F11) toggleFullscreen();
                const char* name = SDL_GetKeyName(e.key.keysym.sym);
                if (name && *name) input.keyEvent(Input::normalizeKey(name), down);
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    input.mouseMove(mousePos(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                // SDL numbers left 1, middle 2, right 3; the game numbers left 0, right 1,
                // middle 2.
                const int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                              : e.button.button == SDL_BUTTON_RIGHT  ? 1
                              : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                     : -1;
                input.mouseMove(mousePos(e.button.x, e.button.y));
                if (b >= 0) input.mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const vec2 pos(e.tfinger.x * px.x, (1.0f - e.tfinger.y) * px.y);
                const int id = fingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) break;
                if (e.type == SDL_FINGERDOWN) {
                    input.touchEvent(id, TouchPhase::Began, pos);
                } else if (e.type == SDL_FINGERMOTION) {
                    input.touchEvent(id, TouchPhase::Moved, pos);
                } else {
                    input.touchEvent(id, TouchPhase::Ended, pos);
                    fingers_[static_cast<std::size_t>(id)] = -1;
                }
                break;
            }
            default:
                gamepads_.handle(e, input);
                break;
        }
    }
    input.setScreenSize(size());
    return open;
}

std::string preferredLanguage() {
    std::string lang = "en";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language && *locales[0].language) {
            lang = locales[0].language;
            for (char& ch : lang)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        SDL_free(locales);
    }
    return lang;
}

std::string userDataDir() {
    char* p = SDL_GetPrefPath("nightwail", "Nightwail");
    if (!p) return "";
    std::string dir = p;
    SDL_free(p);
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir;
}

}  // namespace nw
