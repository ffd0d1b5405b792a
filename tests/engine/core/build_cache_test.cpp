/*
 * Checks that the on-disk cache returns bytes only for the name and key they were stored under,
 * and only when the file is intact. Each test gets its own folder, log and open cache from the
 * fixture, stores a short byte run, then changes the key, the file or the folder and loads again.
 * The warnings in the shared log separate the outcomes: a plain miss is silent, while damage or a
 * folder that can't be written is reported.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/build_cache.h"
#include "engine/core/log.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

struct CacheFolder : ::testing::Test {
    // Process id and test name together give each test its own folder, even when several test
    // processes run at once.
    fs::path dir = fs::temp_directory_path() /
                   ("nw_build_cache_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Declared before the cache, which reports through its address, so the log is destroyed after
    // it.
    Log log;
    BuildCache cache;
    std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CacheFolder() {
        // Leftovers are removed before the cache is opened, so an entry from an earlier run can't
        // satisfy a load.
        fs::remove_all(dir);
        log.quiet = true;
        cache.open(dir, &log);
    }
    ~CacheFolder() override { fs::remove_all(dir); }
};

TEST_F(CacheFolder, KeepsBytesForTheirKeyOnly) {
    ASSERT_TRUE(cache.store("navmesh-test 2", 42, bytes.data(), bytes.size()));
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(cache.load("navmesh-test 2", 42, out));
    EXPECT_EQ(out, bytes);
    // Other content: not used, and not worth a warning.
    EXPECT_FALSE(cache.load("navmesh-test 2", 43, out));
    // The vector still held the bytes of the successful load, so a miss has to clear it and not
    // just return false.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(cache.load("navmesh-test 3", 42, out));
    EXPECT_TRUE(log.warnings().empty());
    // Without a data folder nothing is kept.
    BuildCache none;
    none.open({}, &log);
    EXPECT_FALSE(none.store("x", 1, bytes.data(), bytes.size()));
    EXPECT_FALSE(none.load("x", 1, out));
}

TEST_F(CacheFolder, ADamagedEntryIsNeverTrustedAndIsReported) {
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    // The flipped bit keeps the length, so only a check of the content finds it. The other cases
    // change the length, down to a file with nothing in it, which must be reported as damage and
    // not taken for a missing entry.
    const Damage damages[] = {
        {"a flipped byte", [](std::string& s) { s.back() ^= 0x40; }},
        {"cut short", [](std::string& s) { s.resize(s.size() - 3); }},
        {"grown", [](std::string& s) { s += "xyz"; }},
        {"header only", [](std::string& s) { s.resize(20); }},
        {"not a cache file", [](std::string& s) { s = "{\"json\": true}"; }},
        {"empty", [](std::string& s) { s.clear(); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Storing again at the start of each round replaces the file damaged in the round before.
        ASSERT_TRUE(cache.store("clip-siren", 7, bytes.data(), bytes.size()));
        const fs::path file = cache.file("clip-siren");
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        d.apply(text);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        // Warnings add up over the rounds, so each round compares with its own starting count and
        // must add exactly one.
        const std::size_t warned = log.warnings().size();
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(cache.load("clip-siren", 7, out));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(log.warnings().size(), warned + 1);
    }
}

TEST_F(CacheFolder, EntriesThatCameWithTheGameAreCheckedAndNeverWritten) {
    // What the build made: a folder filled the same way, then read only.
    const fs::path built = dir / "built";
    BuildCache maker;
    maker.open(built, &log);
    ASSERT_TRUE(maker.store("navmesh-test 2", 42, bytes.data(), bytes.size()));
    const fs::path shippedFile = maker.file("navmesh-test 2");
    // A cache opened on a folder keeps its entries in a "cache" folder below it, while openShipped
    // takes that inner folder itself.
    cache.openShipped(built / "cache");
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(cache.load("navmesh-test 2", 42, out));  // none in the data folder
    EXPECT_EQ(out, bytes);
    // A stale entry in the data folder does not hide a good one that came with the game.
    const std::vector<std::uint8_t> old{9, 9};
    // Key 41 is now in the data folder and key 42 among the shipped entries. The load for 42 has
    // to pass over the first without a warning and go on to the second.
    ASSERT_TRUE(cache.store("navmesh-test 2", 41, old.data(), old.size()));
    EXPECT_TRUE(cache.load("navmesh-test 2", 42, out));
    EXPECT_EQ(out, bytes);
    // New builds go to the data folder only.
    ASSERT_TRUE(cache.store("navmesh-test 2", 43, old.data(), old.size()));
    EXPECT_TRUE(cache.file("navmesh-test 2") != shippedFile);
    // The maker still finds key 42 in its own folder, so the store for key 43 did not overwrite
    // the shipped file of the same name.
    EXPECT_TRUE(maker.load("navmesh-test 2", 42, out));
    // Without a data folder the shipped entries still serve, and nothing is written.
    BuildCache readOnly;
    readOnly.open({}, &log);
    readOnly.openShipped(built / "cache");
    EXPECT_TRUE(readOnly.load("navmesh-test 2", 42, out));
    EXPECT_FALSE(readOnly.store("clip-siren", 1, bytes.data(), bytes.size()));
    EXPECT_TRUE(log.warnings().empty());
    // A damaged one is not trusted either, and is reported.
    {
        std::fstream f(shippedFile, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(-1, std::ios::end);
        f.put('\x7f');
    }
    // This cache has no data folder to fall back on, so the damaged shipped entry leaves it with
    // nothing to return.
    EXPECT_FALSE(readOnly.load("navmesh-test 2", 42, out));
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(CacheFolder, AFolderThatCannotBeWrittenIsReportedOnce) {
    fs::create_directories(dir);
    // A plain file with the folder's name makes it impossible to create the folder. The two stores
    // use different names, so the single warning is per cache and not per entry.
    std::ofstream(dir / "cache") << "a file where the folder should be";
    EXPECT_FALSE(cache.store("a", 1, bytes.data(), bytes.size()));
    EXPECT_FALSE(cache.store("b", 1, bytes.data(), bytes.size()));
    EXPECT_EQ(log.warnings().size(), 1u);
}

}  // namespace
}  // namespace nw
