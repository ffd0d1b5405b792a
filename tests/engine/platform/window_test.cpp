#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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
    auto w = openOffscreen(96, 54, err);
    if (!w) GTEST_SKIP() << "no GL context can be made here: " << err;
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
