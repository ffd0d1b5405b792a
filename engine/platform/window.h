#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/platform/gamepad.h"

struct SDL_Window;

namespace nw {

class Input;

struct WindowConfig {
    int width = 1280, height = 720;  // pixels
    bool offscreen = false;          // SDL's offscreen driver: no display needed (screenshots)
    bool vsync = true;  // also chooses the rasteriser's threads: see rasteriserThreadsFor
    std::string title = "Nightwail";
    // Work for the game's thread while the GL driver loads on a helper thread (a window on
    // X11 with the software rasteriser, see window.cpp), where that thread would otherwise
    // wait some tens of milliseconds: called once, after SDL's video has started and before
    // the context is made, and only there; elsewhere open does not call it. It must need no
    // GL context and must not load a library, look up a symbol or start a thread (each of
    // those waits for the whole load).
    std::function<void()> whileDriverLoads;
};

// The game's window and its OpenGL context (3.3 core; OpenGL ES 3.0 where only that is
// offered). Owns both; they are released in reverse order of creation.
class Window {
  public:
    // Null with the reason in err when no window or context can be made (no display...).
    static std::unique_ptr<Window> open(const WindowConfig& config, std::string& err);
    // Puts in the environment, ahead of open, the variables it sets for the libraries it
    // starts. To be called while the process has one thread: the font and sound libraries
    // read the environment on helper threads, and a variable added meanwhile moves the
    // array they read (changing one already there does not).
    static void prepareEnvironment();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Feeds this frame's SDL events into input: keys by the names of input.h, the mouse and
    // touches in pixels with the origin at the bottom left (touch ids from 0 in the order the
    // fingers went down), game controllers (windows on a display only; see gamepad.h), and
    // the drawable size. F11 also toggles full screen here. False once the window has been
    // closed.
    bool pollEvents(Input& input);
    void swap();
    vec2 size() const;  // drawable size in pixels
    void setVsync(bool on);
    // The display's refresh rate in frames per second; 60 when the system does not say.
    int refreshRate() const;
    void setCursorVisible(bool visible);
    void toggleFullscreen();
    bool gles() const { return gles_; }  // the context is OpenGL ES 3.0
    bool offscreen() const { return offscreen_; }

  private:
    Window() = default;
    int fingerIndex(std::int64_t sdlFinger, bool allocate);
    void mapPictureAhead();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool gles_ = false;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    int vsync_ = -1;                     // swap interval last set; -1 before the first call
    mutable int refreshRate_ = 0;        // of the window's display; 0 until asked
    int polls_ = 0;                      // calls of pollEvents (controllers start at the second)
    int cursor_ = -1;                    // cursor shown (1) or hidden (0); -1 before the first call
    std::vector<std::int64_t> fingers_;  // SDL finger id by touch id; -1 for a free slot
    std::future<std::size_t> pictureMapped_;  // the helper mapping the window's picture
    Gamepads gamepads_;                       // not started for offscreen windows: headless runs
                                              // stay deterministic whatever is plugged in
};

// The GL context a Window made and still owns: a number that is new for every context, so
// that GL objects made in an earlier one are known to be gone; 0 while there is none.
std::uint64_t glContextGeneration();
// Whether that context is OpenGL ES (shaders then take a "#version 300 es" line).
bool glContextIsGles();

// The cores this process may run on (taskset, cgroups); 0 when the system does not say.
int usableCores();

// How many drawing threads the software rasteriser (Mesa's llvmpipe) is asked for when the
// process may run on `cores` cores; `pacedRate` is the refresh rate (Hz) of the display when
// vsync sets the frame rate, 0 when frames are drawn as fast as they can be. Window::open
// asks for it through LP_NUM_THREADS unless the user has set that variable.
int rasteriserThreadsFor(int cores, int pacedRate);

// The drawing threads of the software rasteriser that the current GL context runs with (as
// LP_NUM_THREADS had it when the context was made; one a core when unset), 0 when it draws on
// the calling thread; -1 with another driver or no context.
int rasteriserThreads();

// The first language of the system's preferred locales ("en", "ru", ...), "en" if none.
std::string preferredLanguage();
// The per-user data folder (settings, screenshots) without a trailing slash; "" when the
// system offers none.
std::string userDataDir();

}  // namespace nw
