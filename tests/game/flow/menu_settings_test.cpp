// The menu's settings panel, on the game's own menu scene: what it opens, what it stores.
#include <cmath>
#include <optional>

#include "flow_fixture.h"
#include "game/flow/menuSettings.h"
#include "tests/support/chapter_engine.h"

namespace nw::flowtest {
namespace {

using testsupport::loadChapter;

// The real menu, past its intro screen.
std::unique_ptr<Engine> menuPastIntro(const std::string& language = "en") {
    auto e = loadChapter("test 1", true, language);
    frame(*e);
    EXPECT_TRUE(obj(*e, "intro").activeSelf()) << "the intro shows when the menu starts";
    pressKey(*e, "return");
    frame(*e);
    EXPECT_FALSE(obj(*e, "intro").activeSelf());
    return e;
}

// A player taps where the eye goes, the moon in the middle, not only the hand under it.
TEST(MenuIntro, ATapAnywhereOnTheIntroDismissesIt) {
    auto e = loadChapter("test 1", true);
    frame(*e);
    ASSERT_TRUE(tap(*e, "introMoon"));
    frame(*e);
    EXPECT_FALSE(obj(*e, "intro").activeSelf());
}

TEST(MenuSettings, SettingsOpensThePanelWhereADragSetsAndStoresTheViewSpeed) {
    auto e = menuPastIntro();
    EXPECT_FALSE(e->settings().hasKey("sens")) << "a menu nobody touched stores nothing";
    ASSERT_TRUE(tap(*e, "settingButton"));
    ASSERT_TRUE(obj(*e, "settingsPanel").activeSelf());
    EXPECT_EQ(textOf(*e, "speedNumber"), "5");

    // Drag the handle to the slider's left end: the raw value is stored, "1" is shown.
    const UiRect r = *e->system<UiSystem>()->screenRect(obj(*e, "speedSlider"));
    const vec2 mid = r.centre();
    e->input().mouseMove(mid);
    e->input().mouseButton(0, true);
    frame(*e);
    e->input().mouseMove({r.min.x - 50, mid.y});
    frame(*e);
    e->input().mouseButton(0, false);
    frame(*e);
    const float raw = obj(*e, "speedSlider").getComponent<Slider>()->value();
    EXPECT_LT(raw, 1.0f);
    EXPECT_FLOAT_EQ(e->settings().getFloat("sens", -1), raw);
    EXPECT_EQ(textOf(*e, "speedNumber"), "1");

    // Anywhere between, the number reads as a setting, not as a float's digits.
    for (const float at : {0.37f, 0.7f}) {
        e->input().mouseMove(mid);
        e->input().mouseButton(0, true);
        frame(*e);
        e->input().mouseMove({r.min.x + at * (r.max.x - r.min.x), mid.y});
        frame(*e);
        e->input().mouseButton(0, false);
        frame(*e);
        const float v = e->settings().getFloat("sens", -1);
        EXPECT_EQ(v, std::round(v)) << at;
        EXPECT_EQ(textOf(*e, "speedNumber"), std::to_string(static_cast<int>(v))) << at;
    }

    ASSERT_TRUE(tap(*e, "settingsBack"));
    EXPECT_FALSE(obj(*e, "settingsPanel").activeSelf());
}

TEST(MenuSettings, SwitchesStoreZeroOrOneAndShowTheirState) {
    auto e = menuPastIntro();
    e->settings().setInt("captions", 7);  // anything but 0 is on
    ASSERT_TRUE(tap(*e, "settingButton"));
    struct Case {
        const char* button;
        const char* state;
        const char* key;
        int stored;
        const char* shows;
    };
    const Case cases[] = {
        {"vsyncSwitch", "vsyncState", "vsync", 0, "Off"},  // on when absent
        {"vsyncSwitch", "vsyncState", "vsync", 1, "On"},
        {"captionsSwitch", "captionsState", "captions", 0, "Off"},
        {"captionsSwitch", "captionsState", "captions", 1, "On"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tap(*e, c.button)) << c.button;
        EXPECT_EQ(e->settings().getInt(c.key, -1), c.stored) << c.button;
        EXPECT_EQ(textOf(*e, c.state), c.shows) << c.button;
    }
}

TEST(MenuSettings, LabelsFollowTheMenusLanguageRule) {
    struct Case {
        const char* language;
        const char* title;
        const char* captions;
        const char* speed;
    };
    const Case cases[] = {
        {"ru", "Настройки", "Субтитры", "Скорость обзора"},
        {"be", "Настройки", "Субтитры", "Скорость обзора"},
        {"ja", "設定", "字幕", "表示速度"},
        {"es", "Settings", "Captions", "View speed"},  // the authored texts
    };
    for (const Case& c : cases) {
        auto e = menuPastIntro(c.language);
        EXPECT_EQ(textOf(*e, "settingsTitle"), c.title) << c.language;
        EXPECT_EQ(textOf(*e, "captionsCaption"), c.captions) << c.language;
        EXPECT_EQ(textOf(*e, "speedCaption"), c.speed) << c.language;
    }
}

}  // namespace
}  // namespace nw::flowtest
