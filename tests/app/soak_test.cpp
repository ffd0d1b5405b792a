// Soak: random input over each scene for minutes of game time, on the real executable. Run
// in the sanitizer build, where a memory fault or undefined behaviour ends the run with a
// report; here it must end normally, on time, with the player's position a number.
// NW_SOAK_SECONDS sets the game time per scene (default 180).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "tests/support/run_game.h"

namespace fs = std::filesystem;

namespace {

// Keys the game answers, held and let go at random; touches anywhere on the screen (the
// on-screen buttons among them); the joystick pushed about.
std::string randomScript(std::uint32_t seed, double seconds) {
    static const char* const keys[] = {"w",      "a",      "s",   "d", "left shift", "c", "e",
                                       "escape", "return", "tab", "m", "p",          "j"};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::set<std::string> held;
    bool touching = false;
    std::string s;
    for (double t = 0.2; t < seconds; t += 0.05 + unit(rng) * 0.6) {
        const std::string at = std::to_string(t) + " ";
        switch (rng() % 4) {
            case 0: {
                const std::string k = keys[rng() % std::size(keys)];
                const bool down = !held.count(k);
                s += at + "key " + k + (down ? " down\n" : " up\n");
                if (down)
                    held.insert(k);
                else
                    held.erase(k);
                break;
            }
            case 1:
                s += at + "joystick " + std::to_string(unit(rng) * 2 - 1) + " " +
                     std::to_string(unit(rng) * 2 - 1) + "\n";
                break;
            default: {
                const char* phase = !touching ? "down" : (rng() % 3 ? "move" : "up");
                s += at + "touch 0 " + phase + " " + std::to_string(unit(rng)) + " " +
                     std::to_string(unit(rng)) + "\n";
                touching = std::string(phase) != "up";
            }
        }
    }
    return s;
}

}  // namespace

TEST(Soak, RandomInputOverEveryScene) {
    const char* env = std::getenv("NW_SOAK_SECONDS");
    const double seconds = env ? std::atof(env) : 180.0;
    const fs::path dir =
        fs::temp_directory_path() / ("nightwail_soak_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string scenes[] = {"test 1", "test 2", "test 3",
                                  NW_SOURCE_DIR "/content/scenes/dev/player_test.json",
                                  NW_SOURCE_DIR "/content/scenes/dev/threat_test.json"};
    std::uint32_t seed = 1;
    for (const std::string& scene : scenes) {
        const fs::path run = dir / std::to_string(seed);
        fs::create_directories(run);
        const fs::path script = run / "input.txt";
        std::ofstream(script) << randomScript(seed, seconds);
        using nw::testsupport::quote;
        const auto r = nw::testsupport::nightwail(
            "--dt 0.05 --seconds " + std::to_string(seconds) + " --seed " + std::to_string(seed) +
                " --scene " + quote(scene) + " --input " + quote(script.string()),
            run);
        ++seed;
        ASSERT_EQ(r.status, 0) << scene << "\n" << r.output.substr(0, 4000);
        ASSERT_FALSE(r.report.is_discarded()) << scene;
        // Run time, not game time: the pause stops the game's clock.
        EXPECT_NEAR(r.report["frames"].get<double>(), seconds / 0.05, 2) << scene;
        for (const auto& v : r.report["player"])
            EXPECT_TRUE(std::isfinite(v.get<double>())) << scene << " " << r.report["player"];
    }
    fs::remove_all(dir);
}
