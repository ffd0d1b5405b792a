// Text: every fixed label of the game, in all seven languages, must find a glyph for each of
// its characters in the installed fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "game/flow/caption_texts.h"
#include "game/flow/texts.h"
#include "ui_fixture.h"

namespace nw::test {
namespace {

using TextShaping = UiTest;

TEST_F(TextShaping, EveryLabelOfEveryLanguageFindsAllItsGlyphs) {
    // The game's own tables: English, Russian, German, Japanese, Korean, French, Polish;
    // the level's, the menu's and the settings panel's labels, and the captions.
    auto labels = everyText();
    ASSERT_EQ(labels.size(), 7u * (17 + 7 + 4));
    const auto captions = everyCaptionText();
    ASSERT_EQ(captions.size(), 7u * static_cast<std::size_t>(CaptionKind::Count));
    labels.insert(labels.end(), captions.begin(), captions.end());
    for (std::string_view label : labels) {
        std::vector<char32_t> missing;
        EXPECT_TRUE(ui->shapeText(label, &missing))
            << "\"" << label << "\" misses " << missing.size() << " glyph(s), first U+" << std::hex
            << (missing.empty() ? 0u : unsigned(missing[0]));
    }
    EXPECT_TRUE(engine.log().warnings().empty()) << engine.log().warnings().front();
}

TEST(FontSet, FontsLookedForAheadAreTheOnesFoundInPlace) {
    Log inPlaceLog, aheadLog;
    inPlaceLog.quiet = aheadLog.quiet = true;
    FontSet inPlace(inPlaceLog), ahead(aheadLog);
    ahead.findFilesAhead();
    ahead.findFilesAhead();  // a second call changes nothing
    // Latin, kana and Hangul: one face each.
    for (char32_t ch : {U'A', U'\u3042', U'\uD55C'}) {
        const int a = inPlace.glyph(ch, 20, false), b = ahead.glyph(ch, 20, false);
        ASSERT_EQ(a >= 0, b >= 0) << unsigned(ch);
        if (a < 0) continue;
        EXPECT_EQ(inPlace.entry(a).face, ahead.entry(b).face) << unsigned(ch);
        EXPECT_EQ(inPlace.entry(a).index, ahead.entry(b).index) << unsigned(ch);
    }
    EXPECT_EQ(inPlaceLog.warnings(), aheadLog.warnings());
    // Looked for and never used: going away waits for the search, nothing is lost.
    FontSet unused(aheadLog);
    unused.findFilesAhead();
}

TEST_F(TextShaping, ReportsCharactersNoFontHas) {
    std::vector<char32_t> missing;
    // U+E000 is a private-use code point; no installed font draws it.
    EXPECT_FALSE(ui->shapeText("ok \xee\x80\x80 ok", &missing));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], U'\uE000');
}

TEST_F(TextShaping, WiderTextsMeasureWiderAndLinesStack) {
    const vec2 one = ui->measureText("Pause", 40);
    const vec2 two = ui->measureText("Pause Pause", 40);
    const vec2 cjk = ui->measureText("一時停止", 40);
    const vec2 lines = ui->measureText("Pause\nPause", 40);
    EXPECT_GT(one.x, 40.0f);
    EXPECT_GT(two.x, 2 * one.x);
    EXPECT_NEAR(cjk.x, 4 * 40.0f, 12.0f);  // ideographs are one em wide each
    EXPECT_NEAR(lines.x, one.x, 0.01f);
    EXPECT_NEAR(lines.y, 2 * one.y, 0.01f);
}

TEST(Utf8, BrokenSequencesBecomeReplacementCharacters) {
    struct Case {
        std::string in;
        std::u32string out;
    };
    const Case cases[] = {
        {"Ab", U"Ab"},
        {"\xd0\x9f\xd0\xb0", U"Па"},
        {"\xe4\xb8\x80", U"一"},
        {"\xf0\x9f\x98\x80", U"\U0001F600"},
        {"a\xff"
         "b",
         U"a\uFFFDb"},                            // not a lead byte
        {"\xe4\xb8", U"\uFFFD\uFFFD"},            // cut short at the end
        {"\xc0\xaf", U"\uFFFD\uFFFD"},            // overlong slash
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
    };
    std::vector<char32_t> got;
    for (const Case& c : cases) {
        decodeUtf8(c.in, got);
        EXPECT_EQ(std::u32string(got.begin(), got.end()), c.out) << c.in;
    }
}

}  // namespace
}  // namespace nw::test
