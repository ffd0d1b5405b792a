/*
 * Checks a store of typed settings that is held in memory and saved as settings.json in a folder.
 * The usual path is to prepare the file in a temporary folder, open a store on it, read or change
 * values, save, and open a second store to see what reached the disk. Stores opened through the
 * fixture share one log, so the number and wording of warnings are checked along with the values.
 * Two tests go further: one kills a child process while it saves, the other runs a whole engine to
 * see when it saves by itself.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "core_test_support.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::TempDir;

class SettingsTest : public ::testing::Test {
  protected:
    // Quiet does not stop warnings from being collected; the tests still count them.
    void SetUp() override { log_.quiet = true; }
    // The store keeps reporting to log_, which belongs to the fixture and so outlives the stores
    // made in a test body. Warnings from several opens add up unless the test resets the log.
    Settings openIn(const fs::path& dir) {
        Settings s;
        s.open(dir, &log_);
        return s;
    }
    // Counts warnings, not occurrences: one that contains the word twice still adds 1.
    int warningsMentioning(const std::string& word) const {
        int n = 0;
        for (const auto& w : log_.warnings()) n += w.find(word) != std::string::npos;
        return n;
    }
    TempDir dir_;
    Log log_;
};

TEST_F(SettingsTest, SavedValuesComeBackWithTheirTypesKeptApart) {
    {
        // The inner scope ends this store before the next is opened, so the values checked below
        // can only come from the file.
        Settings s = openIn(dir_.path());
        s.setInt("LVLComplite", 3);
        s.setFloat("sens", 2.0f);  // a whole float stays a float
        s.setFloat("half", 0.5f);
        // Text outside ASCII has to survive the round trip too.
        s.setString("name", "Ира");
        EXPECT_TRUE(s.saveNow());
    }
    Settings s = openIn(dir_.path());
    EXPECT_TRUE(s.hasKey("LVLComplite"));
    EXPECT_EQ(s.getInt("LVLComplite"), 3);
    EXPECT_EQ(s.getFloat("sens"), 2.0f);
    EXPECT_EQ(s.getFloat("half"), 0.5f);
    EXPECT_EQ(s.getString("name"), "Ира");
    // Whole numbers cross over between int and float; strings stay apart.
    EXPECT_EQ(s.getFloat("LVLComplite", -1), 3.0f);
    EXPECT_EQ(s.getInt("sens", -1), 2);
    // 0.5 has no whole value, so the default comes back rather than a truncated 0.
    EXPECT_EQ(s.getInt("half", -1), -1);
    EXPECT_EQ(s.getString("LVLComplite", "none"), "none");
    EXPECT_EQ(s.getInt("name", -1), -1);
    EXPECT_FALSE(s.hasKey("missing"));
    EXPECT_EQ(s.getInt("missing", 9), 9);
    // Asking for a value under the wrong type is answered with the default and is not worth a
    // warning.
    EXPECT_TRUE(log_.warnings().empty());
}

TEST_F(SettingsTest, DeleteAllEmptiesTheStoreAndTheFile) {
    {
        Settings s = openIn(dir_.path());
        s.setInt("a", 1);
        s.setFloat("b", 1.5f);
        s.saveNow();
        // Emptying the store leaves it dirty, and the save that follows has to carry the empty
        // state to the file.
        s.deleteAll();
        EXPECT_FALSE(s.hasKey("a"));
        EXPECT_TRUE(s.dirty());
        s.saveNow();
    }
    EXPECT_TRUE(openIn(dir_.path()).values().empty());
}

TEST_F(SettingsTest, AnUnreadableFileIsKeptAsideAndReportedOnce) {
    // In turn: cut off inside a string, not JSON, empty, an array where an object is needed, and a
    // number beyond even a double, which makes the parser reject the whole text. Compare 1e39
    // further down, which costs only its own key.
    const char* bad[] = {R"({"LVLComplite": 3, "sens)", "garbage\x01\x02", "", "[1, 2]",
                         R"({"a": 1e999})"};
    for (const char* text : bad) {
        log_ = Log{};
        log_.quiet = true;
        // Frees the plain name for this case. Otherwise the copy would get a numbered name and the
        // comparison below would read the text of the case before.
        fs::remove(dir_.path() / "settings.json.corrupt");
        dir_.write("settings.json", text);
        Settings s = openIn(dir_.path());
        EXPECT_TRUE(s.values().empty()) << text;
        EXPECT_EQ(log_.warnings().size(), 1u) << text;
        EXPECT_EQ(warningsMentioning("settings.json.corrupt"), 1) << text;
        EXPECT_EQ(readText(dir_.path() / "settings.json.corrupt"), text);
        // The bad file is moved, not copied, which leaves the name free for the next save.
        EXPECT_FALSE(fs::exists(dir_.path() / "settings.json"));
        // The game goes on and saves anew.
        s.setInt("x", 1);
        EXPECT_TRUE(s.saveNow());
        EXPECT_EQ(openIn(dir_.path()).getInt("x"), 1);
        // Still the one warning from the first open; saving and reopening the new file added none.
        EXPECT_EQ(log_.warnings().size(), 1u);
    }
}

TEST_F(SettingsTest, KeptAsideCopiesNeverReplaceOneAnother) {
    const std::string texts[] = {"first {", "second {", "third {"};
    for (const auto& t : texts) {
        dir_.write("settings.json", t);
        // Opened only for its effect on the file; the returned store is dropped at once. Each
        // round takes the first free name: plain, then .1, then .2.
        openIn(dir_.path());
    }
    EXPECT_EQ(readText(dir_.path() / "settings.json.corrupt"), "first {");
    EXPECT_EQ(readText(dir_.path() / "settings.json.corrupt.1"), "second {");
    EXPECT_EQ(readText(dir_.path() / "settings.json.corrupt.2"), "third {");
    // The warning has to give the name really used. The shorter word would match all three
    // warnings, so the suffix is part of the search.
    EXPECT_EQ(warningsMentioning("settings.json.corrupt.2"), 1);
}

TEST_F(SettingsTest, AFileThatCannotBeKeptAsideIsSaidSoAndNeverSavedOver) {
    // Every name for a kept-aside copy is taken.
    dir_.write("settings.json.corrupt", "old");
    // Together with the plain name this takes 1,000 names, up to .999.
    for (int i = 1; i < 1000; ++i) dir_.write("settings.json.corrupt." + std::to_string(i), "old");
    dir_.write("settings.json", "{\"LVLComplite\": 3");
    Settings s = openIn(dir_.path());
    ASSERT_EQ(log_.warnings().size(), 1u);
    EXPECT_NE(log_.warnings()[0].find("could not be kept aside"), std::string::npos);
    EXPECT_EQ(warningsMentioning("kept aside as"), 0);
    s.setInt("sens", 5);
    // The unreadable file is still the only copy of its contents, so saving has to fail instead of
    // replacing it, even though a new value is waiting.
    EXPECT_FALSE(s.saveNow());
    EXPECT_EQ(readText(dir_.path() / "settings.json"), "{\"LVLComplite\": 3");
    EXPECT_EQ(readText(dir_.path() / "settings.json.corrupt"), "old");
    EXPECT_EQ(log_.warnings().size(), 1u);  // the refusal to save was already said
}

// One value the game cannot use costs that key alone; nothing is written back as
// something other than what the file had.
TEST_F(SettingsTest, EachKeyIsReadOnItsOwn) {
    // Warning and dropping are separate outcomes: a whole number outside the int range warns and
    // yet is written back.
    struct Case {
        const char* value;
        const char* written;  // as saved back; null: dropped with a warning
        bool warns;
    };
    // -2147483648 is the lowest 32-bit int and passes quietly. 99999999999 does not fit, so it
    // warns but keeps its digits in the file. 1e39 is above the largest float, about 3.4e38, and
    // is dropped, as are booleans, null, arrays and objects, for which the store has no type.
    const Case cases[] = {
        {"7", "7", false},
        {"3.0", "3.0", false},
        {"\"text\"", "\"text\"", false},
        {"-2147483648", "-2147483648", false},
        {"99999999999", "99999999999", true},
        {"-99999999999", "-99999999999", true},
        {"18446744073709551615", "18446744073709551615", true},
        {"1e39", nullptr, true},
        {"-1e39", nullptr, true},
        {"true", nullptr, true},
        {"null", nullptr, true},
        {"[1]", nullptr, true},
        {"{\"a\": {\"b\": 1}}", nullptr, true},
    };
    for (const Case& c : cases) {
        log_ = Log{};
        log_.quiet = true;
        dir_.write("settings.json",
                   std::string(R"({"LVLComplite": 3, "sens": 7.5, "other": )") + c.value + "}");
        {
            Settings s = openIn(dir_.path());
            EXPECT_EQ(s.getInt("LVLComplite"), 3) << c.value;
            EXPECT_EQ(s.getFloat("sens"), 7.5f) << c.value;
            EXPECT_EQ(warningsMentioning("\"other\""), c.warns ? 1 : 0) << c.value;
            EXPECT_EQ(warningsMentioning("corrupt"), 0) << c.value;
            // A real change, 7.5 to 8, gives the save something to write, so the file is produced
            // anew with the untouched keys in it.
            s.setFloat("sens", 8.0f);
            ASSERT_TRUE(s.saveNow());
        }
        // Parsed by the JSON library directly, since a store would not show the keys it holds
        // back.
        const auto saved = nlohmann::json::parse(readText(dir_.path() / "settings.json"));
        EXPECT_EQ(saved["LVLComplite"], 3) << c.value;
        EXPECT_EQ(saved["sens"], 8.0) << c.value;
        // dump() compares the written form, so 3.0 turning into 3 would fail here although the
        // values are equal.
        if (c.written)
            EXPECT_EQ(saved["other"].dump(), c.written) << c.value;
        else
            EXPECT_FALSE(saved.contains("other")) << c.value;
    }
}

TEST_F(SettingsTest, AWholeNumberTooLargeForTheGameIsIgnoredUntilTheGameSetsTheKey) {
    dir_.write("settings.json", R"({"LVLComplite": 99999999999})");
    Settings s = openIn(dir_.path());
    EXPECT_FALSE(s.hasKey("LVLComplite"));
    // Cut to 32 bits, 99999999999 would lose 23 times 4294967296 and leave that number.
    EXPECT_EQ(s.getInt("LVLComplite", 0), 0);  // not wrapped to 1215752191
    s.setInt("LVLComplite", 3);
    s.saveNow();
    EXPECT_EQ(openIn(dir_.path()).getInt("LVLComplite"), 3);
    dir_.write("settings.json", R"({"LVLComplite": 99999999999})");
    Settings t = openIn(dir_.path());
    // The number held back for the file must go as well, even though hasKey never reported it;
    // otherwise it would reappear in the saved text.
    t.deleteAll();
    t.saveNow();
    EXPECT_EQ(readText(dir_.path() / "settings.json"), "{}\n");
}

// A saving process stopped dead at any moment leaves the old file or the new one, whole.
TEST_F(SettingsTest, KilledWhileSavingTheFileIsOldOrNew) {
    // Each save writes its number n both as "n" and in front of this padding. A file mixed from
    // two saves would show as a mismatch between the two, and the length gives a kill more writing
    // to land in.
    const std::string pad(4000, 'x');
    // Kills land anywhere from before the first save to a few saves in, however slow a
    // save is on this machine (sanitizers make it many times slower).
    const auto t0 = std::chrono::steady_clock::now();
    {
        Settings s = openIn(dir_.path());
        s.setInt("n", 0);
        s.setString("pad", "0" + pad);
        s.saveNow();
    }
    const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - t0);
    // In microseconds, four times the measured save but at least 1000: a save of 200 gives 1000,
    // one of 2000 gives 8000.
    const long window = std::max<long>(1000, 4 * oneSave.count());
    // The fixed seed repeats the same raw random numbers in each run; where a kill lands still
    // depends on the machine.
    std::mt19937 rng(7);
    int kills = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // At least 100 kills however slow the machine; more, up to 1,000, while time allows.
    while (kills < 100 || (std::chrono::steady_clock::now() < until && kills < 1000)) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never gets back into the test code: its loop has no end and only the kill
        // stops it. It uses its own log and store.
        if (child == 0) {
            Log log;
            log.quiet = true;
            Settings s;
            s.open(dir_.path(), &log);
            // Carries on from the number on disk, so n keeps rising from one child to the next.
            for (int i = s.getInt("n") + 1;; ++i) {
                s.setInt("n", i);
                s.setString("pad", std::to_string(i) + pad);
                s.saveNow();
            }
        }
        // Waits 0 to window - 1 microseconds, so the kill may come before the child has even
        // opened the file.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % window));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone before the file is read, and leaves no dead
        // processes piling up over the kills.
        int status = 0;
        ::waitpid(child, &status, 0);
        ++kills;
        Log log;
        std::map<std::string, Settings::Value, std::less<>> values;
        std::map<std::string, std::string, std::less<>> kept;
        // Parsed directly instead of opening a store, which would move a broken file aside and go
        // on with empty values.
        ASSERT_TRUE(Settings::parse(readText(dir_.path() / "settings.json"), values, kept, &log))
            << "after kill " << kills;
        const int n = std::get<int>(values.at("n"));
        EXPECT_EQ(std::get<std::string>(values.at("pad")), std::to_string(n) + pad);
    }
    EXPECT_GT(openIn(dir_.path()).getInt("n"), 0);  // saves did happen between the kills
}

TEST_F(SettingsTest, AFolderThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn) {
    // A data folder below a regular file can never be made, whoever runs the test.
    dir_.write("blocker", "x");
    Settings s = openIn(dir_.path() / "blocker" / "data");
    s.setInt("a", 1);
    EXPECT_FALSE(s.saveNow());
    s.setInt("a", 2);
    EXPECT_FALSE(s.saveNow());
    // Far past the save interval, so throttling is no excuse for the silence: this attempt must
    // not add a second warning either.
    s.flush(10.0);
    EXPECT_EQ(s.getInt("a"), 2);
    EXPECT_EQ(log_.warnings().size(), 1u);
    EXPECT_EQ(warningsMentioning("will not be kept after this run"), 1);
}

TEST_F(SettingsTest, FlushSavesAtMostEveryQuarterSecondAndSaveNowAtOnce) {
    // flush is told the time in seconds by its caller, so the test can pass made-up times and
    // never has to wait.
    Settings s = openIn(dir_.path());
    const fs::path file = dir_.path() / "settings.json";
    s.setInt("a", 1);
    s.flush(0.0);
    EXPECT_EQ(openIn(dir_.path()).getInt("a"), 1);
    s.setInt("a", 2);
    // 0.1 and 0.2 are less than a quarter second after the save at 0.0. At 0.25 the interval is
    // exactly reached, which is enough to save.
    s.flush(0.1);
    s.flush(0.2);
    EXPECT_EQ(openIn(dir_.path()).getInt("a"), 1);  // throttled
    s.flush(0.25);
    EXPECT_EQ(openIn(dir_.path()).getInt("a"), 2);
    s.setInt("a", 3);
    EXPECT_TRUE(s.saveNow());
    EXPECT_EQ(openIn(dir_.path()).getInt("a"), 3);
    EXPECT_FALSE(s.dirty());
    // Setting the same value again is no change.
    s.setInt("a", 3);
    EXPECT_FALSE(s.dirty());
    // Written through a temporary file that does not stay behind.
    EXPECT_FALSE(fs::exists(dir_.path() / "settings.json.tmp"));
    // Catches a leftover under any name, not just the one checked above.
    for (const auto& e : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename(), "settings.json");
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(SettingsTest, MemoryOnlyWithoutAFolder) {
    Settings s = openIn({});
    s.setInt("a", 1);
    // Without a folder there is nothing to write, and that counts as success, unlike a folder that
    // cannot be written.
    EXPECT_TRUE(s.saveNow());
    EXPECT_EQ(s.getInt("a"), 1);
    EXPECT_TRUE(s.file().empty());
}

TEST_F(SettingsTest, NonFiniteFloatsAreRefusedSoTheFileStaysReadable) {
    {
        Settings s = openIn(dir_.path());
        s.setFloat("sens", 1.5f);
        // JSON has no number for NaN or infinity. A refused call leaves the store as it was:
        // "sens" keeps 1.5 and "other" is never created.
        s.setFloat("sens", std::nanf(""));
        s.setFloat("other", INFINITY);
        EXPECT_EQ(s.getFloat("sens"), 1.5f);
        EXPECT_FALSE(s.hasKey("other"));
        s.saveNow();
    }
    EXPECT_EQ(openIn(dir_.path()).getFloat("sens"), 1.5f);
    EXPECT_EQ(warningsMentioning("corrupt"), 0);
}

TEST(SettingsEngine, SceneLoadAndShutdownSaveAtOnce) {
    // Declared outside the block so that the folder is still there when the engine is destroyed
    // and saves for the last time.
    TempDir dir;
    {
        EngineConfig c;
        c.dataDir = dir.path();
        Engine e(c);
        e.log().quiet = true;
        e.settings().setInt("LVLComplite", 3);
        std::string err;
        // The load itself has to save: the engine is still running when the second store below
        // reads the 3 from disk.
        ASSERT_TRUE(e.loadSceneFromJson("s", R"({"objects": []})", "s.json", err)) << err;
        Log log;
        Settings onDisk;
        onDisk.open(dir.path(), &log);
        EXPECT_EQ(onDisk.getInt("LVLComplite"), 3);
        // Set after the load and with no frame run since, so only the engine's destruction at the
        // end of the block can write it.
        e.settings().setFloat("sens", 4);
    }
    Log log;
    Settings onDisk;
    onDisk.open(dir.path(), &log);
    EXPECT_EQ(onDisk.getFloat("sens"), 4.0f);
}

}  // namespace
}  // namespace nw
