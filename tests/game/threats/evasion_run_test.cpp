// The real executable: with the siren monster active, the walkthrough player that runs and
// hides from it finishes chapter one, where the same walk that ignores it is killed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/run_game.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using namespace nw::testsupport;

bool has(const fs::path& events, const std::string& kind) {
    std::ifstream in(events);
    const std::string tag = "\"kind\":\"" + kind + "\"";
    for (std::string line; std::getline(in, line);)
        if (line.find(tag) != std::string::npos) return true;
    return false;
}

TEST(EvasionRun, TheEvadingWalkthroughFinishesChapterOneWhereTheCarelessOneDies) {
    struct Case {
        const char* extra;
        bool finishes;
    };
    // With seed 2 the monster finds the careless walk; the evading one gets away.
    for (const Case& c : {Case{"", true}, Case{" --no-evasion", false}}) {
        SCOPED_TRACE(c.extra);
        const ScratchDir dir(c.finishes ? "evasion_a" : "evasion_b");
        const fs::path events = dir / "events.jsonl";
        const RunResult r = nightwail("--autoplay --seed 2 --seconds 600 --dt 0.02 --events " +
                                          quote(events.string()) + c.extra,
                                      dir);
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_TRUE(r.report.is_object()) << r.output;
        EXPECT_EQ(has(events, "chapter"), c.finishes);
        EXPECT_EQ(has(events, "killed"), !c.finishes);
        EXPECT_EQ(r.report["settings"].value("LVLComplite", 0), c.finishes ? 3 : 0);
    }
}

}  // namespace
}  // namespace nw
