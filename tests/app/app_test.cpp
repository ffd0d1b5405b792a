// End-to-end runs of the nightwail executable: command line, exit statuses, reports.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/run_game.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

using nw::testsupport::eventLines;
using nw::testsupport::quote;
using nw::testsupport::RunResult;

RunResult run(const std::string& args) {
    return nw::testsupport::runCommand(quote(NIGHTWAIL_BIN) + " " + args);
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class App : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("nightwail_app_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string data() const { return "--data-dir " + quote((dir_ / "data").string()); }
    fs::path dir_;
};

}  // namespace

TEST_F(App, HeadlessRunWritesTheReport) {
    const fs::path report = dir_ / "r.json";
    const RunResult r = run("--headless --scene 'test 2' --seconds 5 --peaceful " + data() +
                            " --report " + quote(report.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto j = nlohmann::json::parse(read(report));
    EXPECT_EQ(j["scene"], "test 2");
    EXPECT_EQ(j["frames"], 300);
    EXPECT_NEAR(j["time"].get<double>(), 5.0, 1e-3);
    ASSERT_EQ(j["scenes"].size(), 1u);
    EXPECT_EQ(j["scenes"][0]["name"], "test 2");
    EXPECT_TRUE(j.contains("log") && j.contains("settings") && j.contains("player"));
}

TEST_F(App, BadInputIsNamed) {
    struct Case {
        const char* what;
        std::string args;
        int status;
        const char* mentions;
    };
    write(dir_ / "bad.txt", "0.5 key e down\n1.0 jump high\n");
    const Case cases[] = {
        {"unknown option", "--headless --fly", 2, "--fly"},
        {"bad number", "--headless --dt zero", 2, "--dt"},
        {"bad script line", "--headless --frames 2 --input " + quote((dir_ / "bad.txt").string()),
         2, "bad.txt:2"},
        {"missing script", "--headless --frames 2 --input /nonexistent/script.txt", 2,
         "/nonexistent/script.txt"},
        {"unknown scene", "--headless --frames 2 --scene 'test 9'", 3, "test 9"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args + " " + data());
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.what << "\n" << r.output;
    }
}

TEST_F(App, BrokenSceneExitsWithTheFieldNamed) {
    // A content folder of its own whose menu refers to an object that is not there.
    const fs::path content = dir_ / "content";
    write(content / "scenes" / "index.json", R"({"test 1": "menu.json"})");
    write(content / "scenes" / "menu.json", R"({"objects": [
        {"id": "cam", "components": [{"type": "Camera"}]},
        {"id": "rot", "parent": "#nowhere"}]})");
    const RunResult r =
        run("--headless --frames 5 --content " + quote(content.string()) + " " + data());
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("menu.json"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"rot\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("parent"), std::string::npos) << r.output;
    // Said once, not once by the engine and again by the executable.
    const auto first = r.output.find("object \"rot\"");
    EXPECT_EQ(r.output.find("object \"rot\"", first + 1), std::string::npos) << r.output;
}

// A run in a window ends without taking its objects down one by one: what it stored must
// still be on disk, whole, and the sound device and the window closed without a complaint.
TEST_F(App, AWindowRunLeavesWithEverythingItStoredWritten) {
    // Into the settings, a tap on the view speed slider's left quarter, back to the menu.
    write(dir_ / "input.txt",
          "0.3 press introButton\n"
          "0.6 press settingButton\n"
          "1.0 touch 0 down 0.37 0.514\n"
          "1.1 touch 0 up 0.37 0.514\n"
          "1.4 press settingsBack\n");
    // OpenAL's null device: a device the game opens and closes, on any machine.
    const RunResult r = nw::testsupport::runCommand(
        "env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout 60 " + quote(NIGHTWAIL_BIN) +
        " --seconds 2 --input " + quote((dir_ / "input.txt").string()) + " " + data());
    ASSERT_EQ(r.status, 0) << r.output;
    const auto settings = nlohmann::json::parse(read(dir_ / "data" / "settings.json"));
    EXPECT_GT(settings.value("sens", -1.0f), 1.0f) << settings.dump();
    EXPECT_LT(settings.value("sens", -1.0f), 4.0f) << settings.dump();
    EXPECT_FALSE(fs::exists(dir_ / "data" / "settings.json.tmp"));
    for (const char* fault : {"error", "warning", "Segmentation", "Aborted", "(EE)"})
        EXPECT_EQ(r.output.find(fault), std::string::npos) << fault << ": " << r.output;
}

TEST_F(App, GarbageSettingsAreKeptAsideAndTheRunGoesOn) {
    write(dir_ / "data" / "settings.json", "{\"LVLComplite\": 3, \"sens\": ");
    const fs::path report = dir_ / "r.json";
    const RunResult r =
        run("--headless --frames 10 " + data() + " --report " + quote(report.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "data" / "settings.json.corrupt"));
    EXPECT_EQ(read(dir_ / "data" / "settings.json.corrupt"), "{\"LVLComplite\": 3, \"sens\": ");
    EXPECT_NE(r.output.find("settings"), std::string::npos) << r.output;
}

TEST_F(App, ExportsEverySoundAsWav) {
    const fs::path out = dir_ / "wav";
    const RunResult r = run("--export-sounds " + quote(out.string()) + " " + data());
    ASSERT_EQ(r.status, 0) << r.output;
    int wavs = 0;
    for (const auto& e : fs::directory_iterator(out)) {
        if (e.path().extension() != ".wav") continue;
        ++wavs;
        const std::string head = read(e.path()).substr(0, 12);
        EXPECT_EQ(head.substr(0, 4), "RIFF") << e.path();
        EXPECT_EQ(head.substr(8, 4), "WAVE") << e.path();
    }
    EXPECT_GE(wavs, 25);
}

// Runs that could never end or never show anything stop at once and say why.
TEST_F(App, RunsThatCannotGoOnSayWhy) {
    const fs::path noRoutes = dir_ / "content";
    fs::copy(NW_SOURCE_DIR "/content", noRoutes, fs::copy_options::recursive);
    fs::remove_all(noRoutes / "autoplay");
    const fs::path badRoute = dir_ / "content2";
    fs::copy(NW_SOURCE_DIR "/content", badRoute, fs::copy_options::recursive);
    write(badRoute / "autoplay" / "menu.json", R"({"steps": [{"wait": 0.5}, {"press": 7}]})");
    write(dir_ / "fonts.conf", "<?xml version=\"1.0\"?><fontconfig></fontconfig>\n");
    write(dir_ / "late.txt", "0 key e down\n1e9 key e up\n");
    struct Case {
        const char* what;
        std::string env, args;
        int status;
        const char* mentions;
    };
    const std::string dev = quote(NW_SOURCE_DIR "/content/scenes/dev/player_test.json");
    const Case cases[] = {
        {"no display, no --headless", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
         "--frames 2", 1, "--headless"},
        {"no fonts in a window",
         "env SDL_VIDEODRIVER=offscreen FONTCONFIG_FILE=" + quote((dir_ / "fonts.conf").string()),
         "--frames 2", 1, "fonts-dejavu-core"},
        {"a scene without a route", "", "--headless --autoplay --scene " + dev, 2,
         "no walkthrough route for the scene"},
        {"no route folder", "", "--headless --autoplay --content " + quote(noRoutes.string()), 2,
         "autoplay/index.json"},
        {"a route step of the wrong type", "",
         "--headless --autoplay --content " + quote(badRoute.string()), 2,
         "step 1: \"press\" must be a string"},
        {"a script time beyond a day", "",
         "--headless --input " + quote((dir_ / "late.txt").string()), 2, "late.txt:2"},
    };
    for (const Case& c : cases) {
        const RunResult r = nw::testsupport::runCommand(
            c.env + " timeout 60 " + quote(NIGHTWAIL_BIN) + " " + c.args + " " + data());
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.what << "\n" << r.output;
    }
}

TEST_F(App, WithoutAUserDataFolderProgressGoesToAFallbackAndItIsSaid) {
    const RunResult r =
        nw::testsupport::runCommand("env -u HOME -u XDG_DATA_HOME TMPDIR=" + quote(dir_.string()) +
                                    " " + quote(NIGHTWAIL_BIN) + " --headless --frames 2");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("no user data folder"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find((dir_ / "nightwail-").string()), std::string::npos) << r.output;
}

// The scripted walk of the development level, read back from its event log: footstep pairs
// walking and running, none while a pair still plays, and one drop sound per take.
TEST_F(App, EventLogShowsFootstepAndDropTimings) {
    const fs::path events = dir_ / "events.jsonl";
    const RunResult r = run("--headless --peaceful " + data() + " --scene " +
                            quote(NW_SOURCE_DIR "/content/scenes/dev/player_test.json") +
                            " --input " + quote(NW_SOURCE_DIR "/tests/game/items/walk.txt") +
                            " --events " + quote(events.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    struct Pair {
        double t, delay1, delay2;
        long long frame;
    };
    std::vector<Pair> pairs;
    std::map<std::string, int> drops, takes;
    std::vector<nlohmann::json> all = eventLines(events);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& e = all[i];
        if (e["kind"] == "sound" && e["clip"] == "footstep1") {
            // Its partner on the second source comes in the same frame.
            ASSERT_LT(i + 1, all.size());
            const auto& second = all[i + 1];
            ASSERT_EQ(second["clip"], "footstep2") << second;
            EXPECT_EQ(second["frame"], e["frame"]);
            for (const auto* s : {&e, &second}) {
                EXPECT_GE((*s)["volume"].get<double>(), 0.4);
                EXPECT_LE((*s)["volume"].get<double>(), 0.5);
            }
            pairs.push_back({e["t"].get<double>(), e["delay"].get<double>(),
                             second["delay"].get<double>(), e["frame"].get<long long>()});
        }
        if (e["kind"] == "sound" && e["clip"] == "drop") {
            EXPECT_TRUE(e["oneShot"].get<bool>());
            ++drops[e["source"]];
        }
        if (e["kind"] == "item" && e["action"] == "taken") ++takes[e["id"]];
    }
    ASSERT_GE(pairs.size(), 6u);
    // Walking (keys, then the joystick) the pair is 0.3 s and 0.8 s; in the run that starts
    // at 11.6 s it is 0 s and 0.3 s.
    int walking = 0, running = 0;
    for (const Pair& p : pairs) {
        const bool run = p.t >= 11.6 - 1e-6 && p.t < 14.0;
        EXPECT_DOUBLE_EQ(p.delay1, run ? 0.0 : 0.3) << "pair at " << p.t;
        EXPECT_DOUBLE_EQ(p.delay2, run ? 0.3 : 0.8) << "pair at " << p.t;
        (run ? running : walking)++;
    }
    EXPECT_GE(walking, 4);
    EXPECT_GE(running, 3);
    // While moving on, the next pair starts on the first frame after the second step has
    // played out: the gap past the second delay is the clip's length whatever the pace.
    std::vector<double> gaps;
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i].t - pairs[i - 1].t < 1.5)
            gaps.push_back(pairs[i].t - pairs[i - 1].t - pairs[i - 1].delay2);
    ASSERT_GE(gaps.size(), 5u);
    for (double g : gaps) {
        EXPECT_GT(g, 0.1);
        EXPECT_NEAR(g, gaps.front(), 1.0 / 60 + 1e-6);
    }
    // One drop sound per take, on the item's own source.
    EXPECT_EQ(takes, (std::map<std::string, int>{{"bolt", 1}, {"key", 1}}));
    EXPECT_EQ(drops, takes);
}

TEST_F(App, AGamepadStartsChapterOneFromTheMenuAndWalksIt) {
    // A past the intro screen, down to "Settings" and back up to "Start game", A, A on
    // chapter one; once the opening is over, A (the "e" key) past the rules screen and a
    // second with the left stick forward.
    write(dir_ / "pad.txt",
          "0.1 pad added\n"
          "0.15 pad button a down\n0.2 pad button a up\n"
          "0.3 pad button dpdown down\n0.35 pad button dpdown up\n"
          "0.4 pad button dpup down\n0.45 pad button dpup up\n"
          "0.5 pad button a down\n0.55 pad button a up\n"
          "0.8 pad button a down\n0.85 pad button a up\n"
          "21 pad button a down\n21.05 pad button a up\n"
          "22 pad axis lefty 1\n23 pad axis lefty 0\n");
    const fs::path report = dir_ / "r.json";
    const RunResult r = run("--headless --peaceful --dt 0.05 --seconds 24 --input " +
                            quote((dir_ / "pad.txt").string()) + " " + data() + " --report " +
                            quote(report.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto j = nlohmann::json::parse(read(report));
    ASSERT_EQ(j["scenes"].size(), 2u) << j.dump();
    EXPECT_EQ(j["scenes"][1]["name"], "test 2");
    EXPECT_NEAR(j["scenes"][1]["at"].get<double>(), 0.8 + 2.8, 0.06) << "chapter one, not two";
    // The chapter's start, from its scene file.
    const auto scene =
        nlohmann::json::parse(read(fs::path(NW_SOURCE_DIR) / "content/scenes/chapter1.json"));
    std::vector<double> spawn;
    for (const auto& o : scene["objects"])
        if (o.value("id", "") == "player") spawn = o["position"].get<std::vector<double>>();
    ASSERT_EQ(spawn.size(), 3u);
    const double dx = j["player"][0].get<double>() - spawn[0];
    const double dz = j["player"][2].get<double>() - spawn[2];
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 3.7, 0.4) << "a second at walking speed";
}

// A session recorded by a scripted run replays to the same report and the same event lines
// at 250 and at 60 frames a second, and with frame times that change and pass the 1/3 s cap
// (and a gamepad's look).
TEST_F(App, RecordedSessionsReplayExactly) {
    const std::string walkFile = NW_SOURCE_DIR "/tests/game/items/walk.txt";
    write(dir_ / "changing.txt",
          "0 frame 0.004\n3 frame 0.05\n5 frame 0.9\n6.2 frame 0.0123\n"
          "0.1 pad added\n16 pad axis rightx 0.7\n16.4 pad axis rightx 0\n" +
              read(walkFile));
    const std::string walk = "--peaceful --scene " +
                             quote(NW_SOURCE_DIR "/content/scenes/dev/player_test.json") +
                             " --input ";
    struct Case {
        const char* what;
        std::string args;
    };
    const Case cases[] = {
        {"250 fps", walk + quote(walkFile) + " --dt 0.004"},
        {"60 fps", walk + quote(walkFile)},
        {"changing frame times", walk + quote((dir_ / "changing.txt").string())},
        // Chapter one with the monster and the walkthrough's own joystick values, which
        // a float's rounding can put past 1.
        {"the walkthrough player", "--autoplay --dt 0.05 --seconds 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path rec = dir_ / "rec.txt";
        auto first =
            nw::testsupport::nightwail(c.args + " --record " + quote(rec.string()) + " --events " +
                                           quote((dir_ / "a.jsonl").string()),
                                       dir_ / "first");
        ASSERT_EQ(first.status, 0) << first.output;
        // The replay gets nothing but the recording: scene, seed and the rest come from it.
        auto again = nw::testsupport::nightwail(
            "--input " + quote(rec.string()) + " --events " + quote((dir_ / "b.jsonl").string()),
            dir_ / "again");
        ASSERT_EQ(again.status, 0) << again.output;
        // Warnings are the walkthrough driver's complaints, not what the game did.
        first.report.erase("warnings");
        again.report.erase("warnings");
        EXPECT_EQ(again.report, first.report);
        const std::string events = read(dir_ / "a.jsonl");
        EXPECT_EQ(read(dir_ / "b.jsonl"), events);
        EXPECT_NE(events.find("\"action\":\"taken\""), std::string::npos);
    }
}

// A recording cut short or spoilt is refused with the line named, before anything runs.
TEST_F(App, BrokenRecordingsAreRefusedWithTheLine) {
    const fs::path rec = dir_ / "rec.txt";
    const auto made = nw::testsupport::nightwail(
        "--peaceful --scene " + quote(NW_SOURCE_DIR "/content/scenes/dev/player_test.json") +
            " --input " + quote(NW_SOURCE_DIR "/tests/game/items/walk.txt") + " --record " +
            quote(rec.string()),
        dir_ / "made");
    ASSERT_EQ(made.status, 0) << made.output;
    std::vector<std::string> lines;
    {
        std::istringstream in(read(rec));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    ASSERT_GT(lines.size(), 20u);
    const auto join = [&](std::size_t from, std::size_t to) {
        std::string t;
        for (std::size_t i = from; i < to; ++i) t += lines[i] + "\n";
        return t;
    };
    const std::size_t mid = lines.size() / 2;  // a 1-based line number below
    struct Case {
        const char* what;
        std::string text;
        std::size_t line;
    };
    const Case cases[] = {
        {"cut between lines", join(0, mid), mid},
        {"cut inside a line", join(0, mid) + lines[mid].substr(0, lines[mid].size() - 3), mid + 1},
        {"a spoilt frame time", join(0, mid) + "9.5 frame -1\n" + join(mid, lines.size()), mid + 1},
        {"a header line among the events", join(0, mid) + "seed 4\n" + join(mid, lines.size()),
         mid + 1},
        {"a spoilt setting", "recording 1\nsetting [\"sens\", \"int\"\n" + join(1, lines.size()),
         2},
    };
    for (const Case& c : cases) {
        write(dir_ / "broken.txt", c.text);
        const auto r = nw::testsupport::nightwail(
            "--input " + quote((dir_ / "broken.txt").string()), dir_ / "replay");
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("broken.txt:" + std::to_string(c.line) + ":"), std::string::npos)
            << c.what << "\n"
            << r.output;
    }
}
