// Panels keep clear of what the player still needs to see beside them, on the screen shapes
// the game meets (wide phones, 16:9 and 16:10 windows, 4:3 tablets): the menu's panels stay
// under the title, the rules screen's panel clear of the on-screen controls around it.
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "tests/support/chapter_engine.h"

namespace nw::flowtest {
namespace {

using testsupport::loadChapter;

const vec2 kScreens[] = {{1280, 720}, {1280, 800}, {1024, 768}, {2340, 1080}};

bool overlap(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Every pair (box, other) on every screen shape: the box's rectangle and the other's share
// no pixel. Both must be laid out.
void expectClear(Engine& e, const std::string& box, const std::vector<std::string>& others) {
    auto* ui = e.system<UiSystem>();
    for (const vec2 screen : kScreens) {
        e.input().setScreenSize(screen);
        const auto b = ui->screenRect(obj(e, box));
        ASSERT_TRUE(b) << box << " is not laid out";
        for (const std::string& id : others) {
            const auto o = ui->screenRect(obj(e, id));
            ASSERT_TRUE(o) << id << " is not laid out";
            EXPECT_FALSE(overlap(*b, *o))
                << box << " covers " << id << " at " << screen.x << "x" << screen.y;
        }
    }
}

TEST(PanelLayout, TheMenusPanelsLeaveTheTitleClear) {
    auto e = loadChapter("test 1", true);
    frame(*e);
    const std::pair<const char*, const char*> panels[] = {
        {"chapters", "chapterBox"}, {"settingsPanel", "settingsBox"}, {"yesNo", "yesNoBox"}};
    for (const auto& [panel, box] : panels) {
        obj(*e, panel).setActive(true);
        expectClear(*e, box, {"title"});
        obj(*e, panel).setActive(false);
    }
}

TEST(PanelLayout, TheRulesScreenLeavesTheControlsAroundItClear) {
    for (const char* chapter : {"test 2", "test 3"}) {
        SCOPED_TRACE(chapter);
        auto e = loadChapter(chapter, true);
        // The rules screen comes with the player and its controls, when the opening ends.
        testsupport::runFor(*e, testsupport::kOpeningSeconds + 0.2f, 0.1f);
        ASSERT_TRUE(obj(*e, "rules").activeInHierarchy());
        expectClear(*e, "rules/panel",
                    {"player/joystick", "player/runButton", "player/crouchButton",
                     "player/staminaBack", "mapOpen", "phoneShow", "screens/pauseButton"});
    }
}

}  // namespace
}  // namespace nw::flowtest
