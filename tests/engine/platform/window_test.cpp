#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/input.h"
#include "engine/platform/window.h"

namespace nw {
namespace {

std::unique_ptr<Window> openOffscreen(int w, int h, std::string& err) {
    WindowConfig c;
    c.offscreen = true;
    c.width = w;
    c.height = h;
    return Window::open(c, err);
}

TEST(Window, AnOffscreenWindowHasAContextOfItsOwnAndGivesItBack) {
    std::string err;
    WindowConfig c;
    c.offscreen = true;
    c.width = 96;
    c.height = 54;
    bool waited = false;  // no driver loads ahead for a headless run: its order stays
    c.whileDriverLoads = [&] { waited = true; };
    auto w = Window::open(c, err);
    if (!w) GTEST_SKIP() << "no GL context can be made here: " << err;
    EXPECT_FALSE(waited);
    const std::uint64_t first = glContextGeneration();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(w->size(), vec2(96, 54));
    w.reset();
    EXPECT_EQ(glContextGeneration(), 0u);
    auto again = openOffscreen(32, 32, err);
    ASSERT_TRUE(again) << err;
    EXPECT_NE(glContextGeneration(), first);  // objects of the first context are known gone
}

TEST(Window, EventsReachInputByTheGamesNamesAndPixels) {
    std::string err;
    auto w = openOffscreen(200, 100, err);
    if (!w) GTEST_SKIP() << "no GL context can be made here: " << err;
    Input input;
    input.setScreenSize({1, 1});
    const auto key = [](SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    };
    key(SDLK_LSHIFT, true);
    key(SDLK_e, true);
    key(SDLK_RETURN, true);
    key(SDLK_F3, true);
    SDL_Event touch{};
    touch.type = SDL_FINGERDOWN;
    touch.tfinger.fingerId = 777;
    touch.tfinger.x = 0.25f;
    touch.tfinger.y = 0.25f;  // SDL measures from the top
    SDL_PushEvent(&touch);
    ASSERT_TRUE(w->pollEvents(input));
    for (const char* name : {"left shift", "e", "return", "f3"})
        EXPECT_TRUE(input.getKeyDown(name)) << name;
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].fingerId, 0);
    EXPECT_NEAR(input.touches()[0].position.x, 50, 0.5f);
    EXPECT_NEAR(input.touches()[0].position.y, 75, 0.5f);  // bottom-left origin
    EXPECT_EQ(input.screenSize(), vec2(200, 100));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    input.beginFrame();
    EXPECT_FALSE(w->pollEvents(input));
}

// The thread count is the game's choice only while the player has not made one.
TEST(Window, TheRasteriserIsAskedForThreadsUnlessTheUserSetThem) {
    const char* outside = std::getenv("LP_NUM_THREADS");
    const std::string kept = outside ? outside : "";
    ::unsetenv("LP_NUM_THREADS");
    std::string err;
    auto w = openOffscreen(16, 16, err);
    if (!w) GTEST_SKIP() << "no GL context can be made here: " << err;
    w.reset();
    const char* chosen = std::getenv("LP_NUM_THREADS");
    ASSERT_NE(chosen, nullptr);
    EXPECT_GE(std::atoi(chosen), 0);
    EXPECT_EQ(rasteriserThreadsFor(1, 0), 0);  // one core: no drawing threads at all
    // Paced by the display, a faster display gets more threads, never more than unpaced.
    EXPECT_LT(rasteriserThreadsFor(15, 60), rasteriserThreadsFor(15, 144));
    EXPECT_LE(rasteriserThreadsFor(15, 144), rasteriserThreadsFor(15, 0));
    EXPECT_EQ(rasteriserThreadsFor(2, 144), rasteriserThreadsFor(2, 0));

    ::setenv("LP_NUM_THREADS", "7", 1);
    w = openOffscreen(16, 16, err);
    ASSERT_TRUE(w) << err;
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "7");
    w.reset();
    if (outside)
        ::setenv("LP_NUM_THREADS", kept.c_str(), 1);
    else
        ::unsetenv("LP_NUM_THREADS");
}

// The fonts are looked for and the sound device opened on helper threads that read the
// environment while the window opens: a variable added then moves the array under them.
TEST(Window, OnceTheEnvironmentIsPreparedOpeningAddsNothingToIt) {
    const char* names[] = {"LP_NUM_THREADS", "XCOMPOSEFILE"};
    std::string kept[2];
    bool had[2];
    for (int i = 0; i < 2; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        kept[i] = v ? v : "";
        ::unsetenv(names[i]);
    }
    const auto count = [] {
        int n = 0;
        while (environ[n]) ++n;
        return n;
    };
    Window::prepareEnvironment();
    const int before = count();
    std::string err;
    auto w = openOffscreen(16, 16, err);
    if (w) {
        EXPECT_EQ(count(), before);
    }
    w.reset();
    for (int i = 0; i < 2; ++i) {
        if (had[i])
            ::setenv(names[i], kept[i].c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
    if (!err.empty()) {
        GTEST_SKIP() << "no GL context can be made here: " << err;
    }
}

// On a display the window's GL libraries may be loaded on a helper thread while SDL's video
// starts: the window that takes them draws, and so does the next one, which finds them loaded.
TEST(Window, OnADisplayAWindowDrawsAndSoDoesTheNext) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display here";
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // the offscreen windows above asked for theirs
    constexpr int kW = 64, kH = 32;
    // The work given for the wait, where there is one, is done once and before the context.
    int calls = 0, callsWithAContext = 0;
    const auto picture = [&](std::string& err) {
        WindowConfig c;
        c.width = kW;
        c.height = kH;
        c.vsync = false;
        c.whileDriverLoads = [&] {
            ++calls;
            if (glContextGeneration() != 0) ++callsWithAContext;
        };
        std::vector<std::uint8_t> rgba;
        auto w = Window::open(c, err);
        if (!w) return rgba;
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(8, 4, 20, 10);
        glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        rgba.resize(static_cast<std::size_t>(kW) * kH * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    std::string err;
    const std::vector<std::uint8_t> first = picture(err);
    if (first.empty()) GTEST_SKIP() << "no window can be opened on " << display << ": " << err;
    const auto at = [&](int x, int y) { return &first[static_cast<std::size_t>(y * kW + x) * 4]; };
    EXPECT_EQ(at(9, 5)[0], 255);  // inside the scissored box
    EXPECT_EQ(at(9, 5)[2], 0);
    EXPECT_EQ(at(40, 20)[2], 153);  // outside it
    const std::vector<std::uint8_t> next = picture(err);
    ASSERT_FALSE(next.empty()) << err;
    EXPECT_EQ(next, first);
    EXPECT_LE(calls, 2);
    EXPECT_EQ(callsWithAContext, 0);
}

TEST(Platform, LanguageAndDataFolderHaveUsableForms) {
    const std::string lang = preferredLanguage();
    ASSERT_FALSE(lang.empty());
    for (char c : lang) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << lang;
    // SDL makes the folder; keep it out of the real home.
    const auto home =
        std::filesystem::temp_directory_path() / ("nw_platform_" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string dir = userDataDir();
    ::unsetenv("XDG_DATA_HOME");
    if (!dir.empty()) {
        EXPECT_EQ(dir.rfind(home.string(), 0), 0u) << dir;
        EXPECT_TRUE(std::filesystem::is_directory(dir));
        EXPECT_NE(dir.back(), '/');
        EXPECT_NE(dir.find("Nightwail"), std::string::npos) << dir;
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

}  // namespace
}  // namespace nw
