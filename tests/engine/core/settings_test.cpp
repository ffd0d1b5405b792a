#include <gtest/gtest.h>

#include <cmath>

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
    void SetUp() override { log_.quiet = true; }
    Settings openIn(const fs::path& dir) {
        Settings s;
        s.open(dir, &log_);
        return s;
    }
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
        Settings s = openIn(dir_.path());
        s.setInt("LVLComplite", 3);
        s.setFloat("sens", 2.0f);  // a whole float stays a float
        s.setFloat("half", 0.5f);
        s.setString("name", "Ира");
        EXPECT_TRUE(s.saveNow());
    }
    Settings s = openIn(dir_.path());
    EXPECT_TRUE(s.hasKey("LVLComplite"));
    EXPECT_EQ(s.getInt("LVLComplite"), 3);
    EXPECT_EQ(s.getFloat("sens"), 2.0f);
    EXPECT_EQ(s.getFloat("half"), 0.5f);
    EXPECT_EQ(s.getString("name"), "Ира");
    // Asked as another type: the fallback, as the store keeps types apart.
    EXPECT_EQ(s.getFloat("LVLComplite", -1), -1.0f);
    EXPECT_EQ(s.getInt("sens", -1), -1);
    EXPECT_EQ(s.getString("LVLComplite", "none"), "none");
    EXPECT_FALSE(s.hasKey("missing"));
    EXPECT_EQ(s.getInt("missing", 9), 9);
    EXPECT_TRUE(log_.warnings().empty());
}

TEST_F(SettingsTest, DeleteAllEmptiesTheStoreAndTheFile) {
    {
        Settings s = openIn(dir_.path());
        s.setInt("a", 1);
        s.setFloat("b", 1.5f);
        s.saveNow();
        s.deleteAll();
        EXPECT_FALSE(s.hasKey("a"));
        EXPECT_TRUE(s.dirty());
        s.saveNow();
    }
    EXPECT_TRUE(openIn(dir_.path()).values().empty());
}

TEST_F(SettingsTest, AnUnreadableFileIsKeptAsideAndReportedOnce) {
    const char* bad[] = {R"({"LVLComplite": 3, "sens)",
                         "garbage\x01\x02",
                         "",
                         "[1, 2]",
                         R"({"a": [1]})",
                         R"({"a": true})"};
    for (const char* text : bad) {
        log_ = Log{};
        log_.quiet = true;
        fs::remove(dir_.path() / "settings.json.corrupt");
        dir_.write("settings.json", text);
        Settings s = openIn(dir_.path());
        EXPECT_TRUE(s.values().empty()) << text;
        EXPECT_EQ(log_.warnings().size(), 1u) << text;
        EXPECT_EQ(warningsMentioning("settings.json.corrupt"), 1) << text;
        EXPECT_EQ(readText(dir_.path() / "settings.json.corrupt"), text);
        EXPECT_FALSE(fs::exists(dir_.path() / "settings.json"));
        // The game goes on and saves anew.
        s.setInt("x", 1);
        EXPECT_TRUE(s.saveNow());
        EXPECT_EQ(openIn(dir_.path()).getInt("x"), 1);
        EXPECT_EQ(log_.warnings().size(), 1u);
    }
}

TEST_F(SettingsTest, AFolderThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn) {
    // A data folder below a regular file can never be made, whoever runs the test.
    dir_.write("blocker", "x");
    Settings s = openIn(dir_.path() / "blocker" / "data");
    s.setInt("a", 1);
    EXPECT_FALSE(s.saveNow());
    s.setInt("a", 2);
    EXPECT_FALSE(s.saveNow());
    s.flush(10.0);
    EXPECT_EQ(s.getInt("a"), 2);
    EXPECT_EQ(log_.warnings().size(), 1u);
}

TEST_F(SettingsTest, FlushSavesAtMostEveryQuarterSecondAndSaveNowAtOnce) {
    Settings s = openIn(dir_.path());
    const fs::path file = dir_.path() / "settings.json";
    s.setInt("a", 1);
    s.flush(0.0);
    EXPECT_EQ(openIn(dir_.path()).getInt("a"), 1);
    s.setInt("a", 2);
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
    for (const auto& e : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename(), "settings.json");
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(SettingsTest, MemoryOnlyWithoutAFolder) {
    Settings s = openIn({});
    s.setInt("a", 1);
    EXPECT_TRUE(s.saveNow());
    EXPECT_EQ(s.getInt("a"), 1);
    EXPECT_TRUE(s.file().empty());
}

TEST_F(SettingsTest, NonFiniteFloatsAreRefusedSoTheFileStaysReadable) {
    {
        Settings s = openIn(dir_.path());
        s.setFloat("sens", 1.5f);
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
    TempDir dir;
    {
        EngineConfig c;
        c.dataDir = dir.path();
        Engine e(c);
        e.log().quiet = true;
        e.settings().setInt("LVLComplite", 3);
        std::string err;
        ASSERT_TRUE(e.loadSceneFromJson("s", R"({"objects": []})", "s.json", err)) << err;
        Log log;
        Settings onDisk;
        onDisk.open(dir.path(), &log);
        EXPECT_EQ(onDisk.getInt("LVLComplite"), 3);
        e.settings().setFloat("sens", 4);
    }
    Log log;
    Settings onDisk;
    onDisk.open(dir.path(), &log);
    EXPECT_EQ(onDisk.getFloat("sens"), 4.0f);
}

}  // namespace
}  // namespace nw
