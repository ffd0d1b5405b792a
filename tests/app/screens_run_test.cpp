// The game's screens as a player meets them, through the real executable: the menu's
// panels and settings, the pause during the loading overlay, and the siren's caption.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_game.h"

namespace fs = std::filesystem;
using nlohmann::json;
using nw::testsupport::nightwail;
using nw::testsupport::RunResult;
using nw::testsupport::ScratchDir;

namespace {

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Where a widget stands in the draw order of the report (later is on top), or -1.
long drawIndex(const json& report, const std::string& id) {
    const json& w = report["widgets"];
    const auto it = std::find(w.begin(), w.end(), id);
    return it == w.end() ? -1 : static_cast<long>(it - w.begin());
}

TEST(ScreensRun, AViewSpeedSetInTheMenuIsWhatTheChaptersPauseSliderShowsNext) {
    const ScratchDir dir("screens_settings");
    // Past the intro, into the settings, a tap on the slider's left quarter, back, then
    // chapter one; in the chapter, the pause and its settings panel.
    writeFile(dir / "input.txt",
              "0.3 press introButton\n"
              "0.6 press settingButton\n"
              "1.0 touch 0 down 0.37 0.514\n"
              "1.1 touch 0 up 0.37 0.514\n"
              "1.4 press settingsBack\n"
              "1.7 press startButton\n"
              "2.0 press chapter1\n"
              "6.0 key escape down\n"
              "6.1 key escape up\n"
              "6.5 press screens/pauseSettings\n");
    const RunResult r =
        nightwail("--peaceful --input " + (dir / "input.txt").string() + " --seconds 7.5", dir);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.report["scene"], "test 2") << r.output;
    const float stored = r.report["settings"].value("sens", -1.0f);
    EXPECT_GT(stored, 1.0f);
    EXPECT_LT(stored, 4.0f) << "the tap on the left quarter set the view speed";
    ASSERT_TRUE(r.report["texts"].contains("screens/speedNumber")) << r.report["texts"].dump(1);
    EXPECT_FLOAT_EQ(std::stof(r.report["texts"]["screens/speedNumber"].get<std::string>()), stored);
}

// Each time a widget came or went, in order: "+id" shown, "-id" hidden.
std::vector<std::string> widgetChanges(const fs::path& events) {
    std::vector<std::string> out;
    for (const json& e : nw::testsupport::eventLines(events))
        if (e.value("kind", "") == "widget")
            out.push_back((e.value("shown", false) ? "+" : "-") + e.value("id", ""));
    return out;
}

TEST(ScreensRun, EscapeAndTheGamepadsBackCloseEachMenuPanelAsItsOwnBackButtonDoes) {
    const ScratchDir dir("screens_menu_back");
    // Each panel in turn: opened by its button, closed by "escape"; then the settings panel
    // once more, closed by a gamepad's Back. The next button is pressed only after the panel
    // before has gone (a press on a covered button does nothing).
    writeFile(dir / "input.txt",
              "0.2 press introButton\n"
              "0.4 press startButton\n"
              "0.6 key escape down\n0.65 key escape up\n"
              "0.8 press settingButton\n"
              "1.0 key escape down\n1.05 key escape up\n"
              "1.2 press exitButton\n"
              "1.4 key escape down\n1.45 key escape up\n"
              "1.6 pad added\n"
              "1.7 press settingButton\n"
              "1.9 pad button back down\n1.95 pad button back up\n");
    const RunResult r =
        nightwail("--input " + (dir / "input.txt").string() + " --seconds 2.2 --dt 0.05 --events " +
                      (dir / "events.jsonl").string(),
                  dir);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.report["scene"], "test 1") << "escape on the exit question says no";
    const std::vector<std::string> changes = widgetChanges(dir / "events.jsonl");
    std::vector<std::string> panels;
    for (const std::string& c : changes)
        if (c == "+chapters" || c == "-chapters" || c == "+settingsPanel" ||
            c == "-settingsPanel" || c == "+yesNo" || c == "-yesNo")
            panels.push_back(c);
    const std::vector<std::string> expected = {"+chapters",      "-chapters",     "+settingsPanel",
                                               "-settingsPanel", "+yesNo",        "-yesNo",
                                               "+settingsPanel", "-settingsPanel"};
    EXPECT_EQ(panels, expected);
    EXPECT_NE(std::find(r.report["widgets"].begin(), r.report["widgets"].end(), "startButton"),
              r.report["widgets"].end())
        << "back at the main menu";
}

TEST(ScreensRun, ThePauseShowsNothingOfTheLevelButItsPanelOverTheView) {
    const ScratchDir dir("screens_pause_controls");
    // Past the opening and the rules screen, then the pause.
    writeFile(dir / "input.txt",
              "17.5 key return down\n17.55 key return up\n18.0 key escape down\n"
              "18.05 key escape up\n");
    for (const char* chapter : {"test 2", "test 3"}) {
        SCOPED_TRACE(chapter);
        const RunResult r = nightwail(std::string("--scene '") + chapter +
                                          "' --peaceful --dt 0.05 --seconds 18.5 --input " +
                                          (dir / "input.txt").string(),
                                      dir / chapter);
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_GE(drawIndex(r.report, "screens/pauseBox"), 0) << r.report["widgets"].dump();
        for (const char* id :
             {"player/joystick", "player/runButton", "player/crouchButton", "player/staminaBack",
              "player/crosshair", "phoneShow", "mapOpen", "screens/pauseButton"})
            EXPECT_LT(drawIndex(r.report, id), 0) << id << " shows under the pause";
    }
}

TEST(ScreensRun, EscapeDuringTheLoadingOverlayShowsThePausePanelAboveIt) {
    const ScratchDir dir("screens_escape");
    writeFile(dir / "input.txt", "1.0 key escape down\n1.1 key escape up\n");
    const RunResult r = nightwail(
        "--scene 'test 3' --peaceful --input " + (dir / "input.txt").string() + " --seconds 3",
        dir);
    ASSERT_EQ(r.status, 0) << r.output;
    const long loading = drawIndex(r.report, "screens/loading");
    const long pause = drawIndex(r.report, "screens/pauseBox");
    ASSERT_GE(loading, 0) << "the overlay waits while paused";
    EXPECT_GT(pause, loading) << r.report["widgets"].dump();
}

TEST(ScreensRun, APauseDuringTheLoadingOverlayKeepsItsGameTimeCountAndTheOverlayCoversTheButtons) {
    // Paused from 1 s to 3 s: the overlay's 7.5 s of game time end at 9.5 s of the run.
    const ScratchDir dir("screens_count");
    writeFile(dir / "input.txt",
              "1.0 key escape down\n1.1 key escape up\n3.0 key escape down\n3.1 key escape up\n");
    for (const auto& [seconds, up] : {std::pair{"9.2", true}, std::pair{"9.8", false}}) {
        const RunResult r = nightwail("--scene 'test 3' --peaceful --input " +
                                          (dir / "input.txt").string() + " --seconds " + seconds,
                                      dir / seconds);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(drawIndex(r.report, "screens/loading") >= 0, up) << "at " << seconds << " s";
        EXPECT_LT(drawIndex(r.report, "screens/pauseBox"), 0) << "the pause was closed";
        if (!up) continue;
        // The overlay covers everything of the level that shows: only its own parts draw
        // after it.
        const long loading = drawIndex(r.report, "screens/loading");
        const json& shown = r.report["widgets"];
        for (std::size_t i = static_cast<std::size_t>(loading) + 1; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i] == "screens/loadingCaption" || shown[i] == "screens/percent" ||
                        shown[i] == "screens/spinner")
                << shown[i] << " over the overlay: " << shown.dump();
        // The pause button comes only when the opening passes control to the player.
        EXPECT_LT(drawIndex(r.report, "screens/pauseButton"), 0) << shown.dump();
    }
}

TEST(ScreensRun, WithCaptionsOnTheSirensCaptionSaysItsSide) {
    const ScratchDir dir("screens_captions");
    writeFile(dir / "settings.json", R"({"captions": 1})");
    // Standing still at the start: the monster, which comes at 17 s, draws its first road at 47 s.
    const RunResult r = nightwail("--scene 'test 2' --seconds 57 --dt 0.05", dir);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string sides[] = {"[Siren, to the left]", "[Siren, to the right]",
                                 "[Siren, behind you]", "[Siren, ahead]"};
    bool siren = false;
    for (const auto& [id, text] : r.report["texts"].items())
        if (id.rfind("screens/caption", 0) == 0)
            siren = siren || std::find(std::begin(sides), std::end(sides), text) != std::end(sides);
    EXPECT_TRUE(siren) << r.report["texts"].dump(1);
}

}  // namespace
