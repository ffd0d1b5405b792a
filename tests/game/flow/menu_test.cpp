// The main menu: its panels and the fake loading that starts a chapter.
#include <algorithm>

#include "flow_fixture.h"
#include "game/flow/menu.h"

namespace nw::flowtest {
namespace {

// Builds a fresh headless engine and menu scene for a test, then drives the menu by widget taps or
// by calling its methods directly. Results are read from outside: panels through their active
// flags, the loading screen through its percent text, and a started chapter through the engine's
// scene history. Delays are measured in game time from the tap, with about one frame of slack,
// because changes show only at frame boundaries.
class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        e = makeEngine("en", content.dir);
        std::string err;
        ASSERT_TRUE(e->loadSceneFromJson("test 1", menuScene(), "fixture", err)) << err;
        m = obj(*e, "menu").getComponent<menu>();
        ASSERT_NE(m, nullptr);
        frame(*e);
    }
    // Runs frames until a scene other than the menu has loaded; the game time of the load.
    double runUntilLoad(double limit = 5.0) {
        const std::size_t before = e->sceneHistory().size();
        const double end = e->time().time + limit;
        while (e->sceneHistory().size() == before && e->time().time < end) frame(*e);
        // On timeout the -1 fails a caller's delay check: minus the tap time it is nowhere near
        // 2.8.
        return e->sceneHistory().size() == before ? -1.0 : e->sceneHistory().back().at;
    }
    int loadsOf(const std::string& name) const {
        const auto& h = e->sceneHistory();
        return static_cast<int>(
            std::count_if(h.begin(), h.end(), [&](const auto& r) { return r.name == name; }));
    }

    // Declared before the engine so that it is destroyed after it: the scene files stay on disk as
    // long as the engine exists.
    TempContent content;
    std::unique_ptr<Engine> e;
    menu* m = nullptr;
};

TEST_F(MenuTest, StartOpensTheChapterPanelAndBackClosesIt) {
    ASSERT_TRUE(tap(*e, "b_start"));
    EXPECT_TRUE(obj(*e, "startLvl").activeSelf());
    // The fixture has no back button, so the method is called directly.
    m->Back();
    EXPECT_FALSE(obj(*e, "startLvl").activeSelf());
}

TEST_F(MenuTest, NoOnlyClosesTheConfirmationAndYesQuits) {
    m->exit();
    EXPECT_TRUE(obj(*e, "yesNo").activeSelf());
    m->no();
    EXPECT_FALSE(obj(*e, "yesNo").activeSelf());
    EXPECT_FALSE(e->quitRequested());
    m->exit();
    m->yes();
    EXPECT_TRUE(e->quitRequested());
}

TEST_F(MenuTest, ChapterOneStepsThePercentAndLoadsAt2_8s) {
    ASSERT_TRUE(tap(*e, "b_start"));
    e->input().mouseMove(*e->system<UiSystem>()->buttonCentre("b_play"));
    e->input().mouseButton(0, true);
    frame(*e);
    e->input().mouseButton(0, false);
    e->frame(kDt);  // the release frame: the tap lands here, at this frame's game time
    const double tapped = e->time().time;
    e->input().beginFrame();
    EXPECT_TRUE(obj(*e, "loadscreen").activeSelf());
    EXPECT_EQ(e->log().lines().back(), "start");

    // The authored text stays for 0.6 s, then the steps follow.
    struct Step {
        double at;
        const char* text;
    };
    const Step steps[] = {{0.6, "8%"},  {1.1, "45%"}, {1.4, "46%"},
                          {1.6, "65%"}, {2.0, "71%"}, {2.5, "83%"}};
    std::string last = textOf(*e, "number");
    EXPECT_EQ(last, "0%");
    std::vector<std::pair<double, std::string>> seen;
    while (e->scene().name() == "test 1" && e->time().time < tapped + 4) {
        frame(*e);
        // The new scene has no "number" widget, so without this break textOf would add "<missing
        // number>" as a seventh step.
        if (e->scene().name() != "test 1") break;
        if (textOf(*e, "number") != last) {
            last = textOf(*e, "number");
            seen.emplace_back(e->time().time - tapped, last);
        }
    }
    ASSERT_EQ(seen.size(), std::size(steps));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].second, steps[i].text);
        EXPECT_GE(seen[i].first, steps[i].at - 1e-4) << steps[i].text;
        // With 1/60 s frames, "8%" must appear between 0.6 and about 0.617 s; the 1e-4 absorbs
        // rounding in the summed time.
        EXPECT_LT(seen[i].first, steps[i].at + kDt + 1e-4) << steps[i].text;
    }
    ASSERT_EQ(e->scene().name(), "test 2");
    const double loadedAfter = e->sceneHistory().back().at - tapped;
    EXPECT_GE(loadedAfter, 2.8 - 1e-4);
    EXPECT_LT(loadedAfter, 2.8 + kDt + 1e-4);
}

TEST_F(MenuTest, ChapterTwoLoadsTest3) {
    const double tapped = e->time().time;
    m->play2();
    const double at = runUntilLoad();
    EXPECT_EQ(e->scene().name(), "test 3");
    EXPECT_NEAR(at - tapped, 2.8, kDt + 1e-4);
}

TEST_F(MenuTest, TwoTapsRunTwoSequencesButLoadOnce) {
    m->play();
    frames(*e, 6);  // a tenth of a second later, the second tap
    m->play();
    EXPECT_EQ(e->sequencer().running(), 2u);
    runUntilLoad();
    // The first copy loads at 2.8 s and the second would at about 2.9 s; 30 more frames run 0.5 s,
    // well past that point.
    frames(*e, 30);  // the second copy died with the menu scene
    EXPECT_EQ(loadsOf("test 2"), 1);
    EXPECT_EQ(e->scene().name(), "test 2");
}

}  // namespace
}  // namespace nw::flowtest
