// The real executable: a player caught where the monster cannot come within killing range
// (a fence between them) still reaches the death screen, and its Restart button works.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/run_game.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using namespace nw::testsupport;

TEST(CaughtRun, APlayerTheMonsterCannotReachReachesTheDeathScreen) {
    const ScratchDir dir("caught_behind_fence");
    // The threat test level with a closed pen around the player, 11.6 m across: from
    // outside the monster comes within 7 but its mesh ends more than 6 away.
    std::ifstream in(NW_SOURCE_DIR "/content/scenes/dev/threat_test.json");
    nlohmann::json level = nlohmann::json::parse(in);
    const float h = 5.8f;
    const float sides[4][4] = {
        {0, h, 2 * h, 0.3f}, {0, -h, 2 * h, 0.3f}, {h, 0, 0.3f, 2 * h}, {-h, 0, 0.3f, 2 * h}};
    for (int i = 0; i < 4; ++i)
        level["objects"].push_back(
            {{"id", "pen" + std::to_string(i)},
             {"position", {sides[i][0], 1.5, sides[i][1]}},
             {"scale", {sides[i][2], 3, sides[i][3]}},
             {"components", nlohmann::json::array({{{"type", "BoxCollider"}}})}});
    for (auto& o : level["objects"])  // the first walk ends just outside the pen
        if (o["id"] == "tree4") o["position"] = {0, 0, -8};
    std::ofstream(dir / "pen.json") << level.dump();
    // Restart is tapped every second; a hidden button ignores the tap.
    std::ofstream script(dir / "input.txt");
    for (int t = 5; t <= 28; ++t) script << t << " press screens/deathRestart\n";
    script.close();

    const RunResult r =
        nightwail("--scene " + quote((dir / "pen.json").string()) + " --input " +
                      quote((dir / "input.txt").string()) + " --seconds 30 --dt 0.02",
                  dir / "data");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(r.report.is_object()) << r.output;
    const auto& scenes = r.report["scenes"];
    ASSERT_EQ(scenes.size(), 2u) << "Restart on the death screen reloads the level: "
                                 << scenes.dump();
    EXPECT_LT(scenes[1]["at"].get<double>(), 30);
}

}  // namespace
}  // namespace nw
