// The labels of a level and of the menu in every language the game tests for, and two it
// does not know.
#include <optional>

#include "flow_fixture.h"
#include "game/flow/texts.h"

namespace nw::flowtest {
namespace {

// One row drives both parameterised tests below. The expected strings are written out here instead
// of read from the text tables, so a language mapped to the wrong set fails on them even where a
// comparison of the table with itself would pass.
struct LanguageCase {
    const char* language;
    const char* death;      // the level's death message, as it must read
    const char* startgame;  // the menu's start caption; the authored "START" for others
};

// The two lookups fall back differently, and the last rows pin that down: "es" and "zh" get
// English labels in a level but keep the authored "START" in the menu.
const LanguageCase kCases[] = {
    {"ru", "ВЫ ПОГИБЛИ", "Начать игру"},      {"en", "YOU ARE DEAD", "Start game"},
    {"de", "DU BIST TOT", "Spiel starten"},   {"ja", "あなたが死んでいる", "ゲームをスタート"},
    {"ko", "당신은 죽은", "게임을 시작하다"}, {"fr", "TU ES MORT", "Démarrer jeu"},
    {"uk", "ВЫ ПОГИБЛИ", "Начать игру"},      {"be", "ВЫ ПОГИБЛИ", "Начать игру"},
    {"pl", "ZMARŁEŚ", "Rozpocznij grę"},      {"es", "YOU ARE DEAD", "START"},
    {"zh", "YOU ARE DEAD", "START"},
};

class LanguageTable : public ::testing::TestWithParam<LanguageCase> {};

// The labels are read straight after the load with no frame run, so they must be in place by the
// time loadSceneFromJson returns.
TEST_P(LanguageTable, LevelLabelsEveryWidgetFromOneSet) {
    const LanguageCase& c = GetParam();
    TempContent content;
    auto e = makeEngine(c.language, content.dir);
    std::string err;
    ASSERT_TRUE(e->loadSceneFromJson("level", levelScene(), "fixture", err)) << err;

    EXPECT_EQ(textOf(*e, "t_death"), c.death);
    // Every labelled widget shows the text of its row in the set the language picks.
    const LevelTexts& t = levelTexts(levelTextSetFor(c.language));
    // Several widgets share one field: continuePlay must reach three of them, and settings, Exit
    // and Restart two each. A label written to only the first of its widgets fails here.
    const std::pair<const char*, std::string_view> rows[] = {
        {"t_pause", t.textPause},
        {"b_continue_text", t.continuePlay},
        {"t_settings", t.settings},
        {"t_settings2", t.settings},
        {"t_exit", t.Exit},
        {"t_exit3", t.Exit},
        {"t_speed", t.SpeedSens},
        {"t_back", t.Back},
        {"t_zone", t.exitToZone},
        {"t_pizza", t.pizza},
        {"t_hand", t.hantzanyato},
        {"t_death", t.Death},
        {"t_restart", t.Restart},
        {"t_restEnd", t.Restart},
        {"t_glava1", t.glava1},
        {"t_glava2", t.glava2},
        {"t_contEnd", t.continuePlay},
        {"t_cont1", t.continuePlay},
        {"t_loading", t.loading},
        {"t_rules", t.pravilo},
        {"t_goal1", t.naidite},
        {"t_goal2", t.naidite2},
    };
    for (const auto& [id, want] : rows) EXPECT_EQ(textOf(*e, id), want) << id;
    // loading1 was pointed at another widget; the caption still goes to loading2's.
    EXPECT_EQ(textOf(*e, "t_decoy"), "decoy");
}

// For a language without a menu set the captions must stay as the scene has them, not turn to
// English.
TEST_P(LanguageTable, MenuCaptionsFromTheSetOrAsAuthored) {
    const LanguageCase& c = GetParam();
    TempContent content;
    auto e = makeEngine(c.language, content.dir);
    std::string err;
    ASSERT_TRUE(e->loadSceneFromJson("test 1", menuScene(), "fixture", err)) << err;

    EXPECT_EQ(textOf(*e, "c_start"), c.startgame);
    const std::optional<TextSet> set = menuTextSetFor(c.language);
    const std::pair<const char*, std::string_view> authored[] = {
        {"c_start", "START"},     {"c_setting", "SETTINGS"}, {"c_exit", "EXIT"},
        {"c_loading", "LOADING"}, {"c_yes", "YES"},          {"c_no", "NO"},
        {"c_question", "QUIT?"},
    };
    // The return is needed as well as the check: the code below dereferences set, which is
    // undefined for an empty optional.
    if (!set) {
        for (const auto& [id, want] : authored) EXPECT_EQ(textOf(*e, id), want) << id;
        return;
    }
    const MenuTexts& m = menuTexts(*set);
    const std::pair<const char*, std::string_view> rows[] = {
        {"c_start", m.startgame}, {"c_setting", m.setting}, {"c_exit", m.Exit},
        {"c_loading", m.loading}, {"c_yes", m.yest},        {"c_no", m.no},
        {"c_question", m.tochno},
    };
    for (const auto& [id, want] : rows) EXPECT_EQ(textOf(*e, id), want) << id;
}

// The language code becomes the test's name suffix. GoogleTest wants these unique and made of
// letters, digits and underscores, so a code such as "pt-BR" would need converting here first.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.language); });

TEST(TextTable, UkrainianAndBelarusianTakeTheRussianSet) {
    EXPECT_EQ(levelTextSetFor("uk"), TextSet::Russian);
    EXPECT_EQ(levelTextSetFor("be"), TextSet::Russian);
    EXPECT_EQ(menuTextSetFor("be"), TextSet::Russian);
    EXPECT_EQ(levelTextSetFor("es"), TextSet::English);
    EXPECT_FALSE(menuTextSetFor("es").has_value());
}

// Every label must draw: a missing glyph would show as a box on the player's screen.
TEST(TextTable, EveryTextHasItsGlyphsInTheFonts) {
    // One English engine checks the texts of every set, so the glyphs have to be found whatever
    // language the engine was started with.
    TempContent content;
    auto e = makeEngine("en", content.dir);
    auto* ui = e->system<UiSystem>();
    ASSERT_NE(ui, nullptr);
    auto check = [&](std::string_view s) {
        std::vector<char32_t> missing;
        EXPECT_TRUE(ui->shapeText(s, &missing)) << s << " misses " << missing.size() << " glyphs";
    };
    // The fields are listed by hand. A field added to LevelTexts goes unchecked until it is added
    // to this list, and the same holds for MenuTexts below.
    for (const LevelTexts& t : kLevelTexts)
        for (std::string_view s : {t.textPause, t.continuePlay, t.settings, t.Exit, t.SpeedSens,
                                   t.Back, t.exitToZone, t.pizza, t.hantzanyato, t.Death, t.Restart,
                                   t.glava1, t.glava2, t.loading, t.pravilo, t.naidite, t.naidite2})
            check(s);
    for (const MenuTexts& m : kMenuTexts)
        for (std::string_view s :
             {m.startgame, m.setting, m.Exit, m.loading, m.yest, m.no, m.tochno})
            check(s);
}

}  // namespace
}  // namespace nw::flowtest
