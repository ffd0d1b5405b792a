// Text: every fixed label of the game, in all seven languages, must find a glyph for each of
// its characters in the installed fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "ui_fixture.h"

namespace nw::test {
namespace {

struct LabelSet {
    const char* language;
    std::vector<std::string> labels;
};

// The level and menu labels as the game shows them, one list per language.
const std::vector<LabelSet> kLabels = {
    {"English",
     {"Pause",
      "Continue",
      "Settings",
      "Exit",
      "View speed",
      "Back",
      "I don't need to go there.",
      "Eh ... How I want pizza",
      "My hands are busy.",
      "YOU ARE DEAD",
      "Restart",
      "End of Chapter 1.",
      "End of Chapter 2.",
      "Loading",
      "Rules of the game:",
      "Find 3 components to fix your car.",
      "Start the generator to lower the bridge.",
      "Start game",
      "Yes",
      "No",
      "Do you want to log out?"}},
    {"Russian",
     {"Пауза",
      "Продолжить",
      "Настройки",
      "Выход",
      "Скорость обзора",
      "Назад",
      "Мне туда не надо.",
      "Эх... Как хочется пиццы",
      "Мои руки заняты.",
      "ВЫ ПОГИБЛИ",
      "Рестарт",
      "Конец 1 главы.",
      "Конец 2 главы.",
      "Загрузка",
      "Правила игры:",
      "Найдите 3 компонента для починки автомобиля.",
      "Запустите генератор, чтобы опустить мост.",
      "Начать игру",
      "ДА",
      "НЕТ",
      "Вы точно хотите выйти?"}},
    {"German",
     {"Pause",
      "Fortsetzen",
      "die Einstellungen",
      "Ausgang",
      "Geschwindigkeit anzeigen",
      "Zurück",
      "Ich muss nicht dorthin gehen.",
      "Eh ... wie ich Pizza will",
      "Meine Hände sind beschäftigt.",
      "DU BIST TOT",
      "NEU STARTEN",
      "Ende von Kapitel 1.",
      "Ende von Kapitel 2.",
      "Wird geladen",
      "Spielregeln:",
      "Finden Sie 3 Komponenten, um Ihr Auto zu reparieren.",
      "Starte den Generator, um die Brücke abzusenken.",
      "Spiel starten",
      "Ja",
      "Nein",
      "Möchten Sie sich abmelden?"}},
    {"Japanese",
     {"一時停止",
      "継続する",
      "設定",
      "出口",
      "表示速度",
      "バック",
      "私はそこに行く必要はありません",
      "えっ…どうやってピザが欲しいの",
      "私の手は忙しい",
      "あなたが死んでいる",
      "再起動",
      "第1章の終わり.",
      "第2章の終わり.",
      "読み込み中",
      "ゲームのルール",
      "あなたの車を修理するための3つのコンポーネントを見つける",
      "発電機を始動して橋を下げます。",
      "ゲームをスタート",
      "はい",
      "番号",
      "ログアウトしますか"}},
    {"Korean",
     {"중지",
      "계속하다",
      "설정",
      "출구",
      "보기 속도",
      "뒤",
      "거기 갈 필요 없어",
      "어 ... 내가 원하는 피자",
      "내 손은 바쁘다",
      "당신은 죽은",
      "재시작",
      "1 장 끝",
      "로딩 중",
      "게임의 규칙",
      "자동차 수리를위한 3 가지 부품 찾기",
      "교량을 낮추려면 생성기를 시작하십시오.",
      "게임을 시작하다",
      "예",
      "아니",
      "로그 아웃 하시겠습니까"}},
    {"French",
     {"Pause",
      "Continuer",
      "Paramètres",
      "Sortir",
      "Afficher la vitesse",
      "Dos",
      "Je n'ai pas besoin d'y aller.",
      "Eh ... comme je veux de la pizza",
      "Mes mains sont occupées.",
      "TU ES MORT",
      "REDÉMARRER",
      "Fin du chapitre 1.",
      "Fin du chapitre 2.",
      "Chargement",
      "Règles du jeu:",
      "Trouvez 3 composants pour réparer votre voiture.",
      "Démarrer le générateur pour abaisser le pont.",
      "Démarrer jeu",
      "Oui",
      "Non",
      "Voulez-vous vous déconnecter?"}},
    {"Polish",
     {"Wstrzymaj",
      "Kontynuuj",
      "Ustawienia",
      "Zakończ",
      "Szybkość przeglądania",
      "Wstecz",
      "Nie muszę tam iść.",
      "Ech ... Chcę pizzę",
      "Moje ręce są zajęte.",
      "ZMARŁEŚ",
      "RESTART",
      "Koniec rozdziału 1.",
      "Koniec rozdziału 2.",
      "Ładowanie",
      "Zasady gry:",
      "Znajdź 3 komponenty do naprawy samochodu.",
      "Uruchom generator, aby obniżyć most.",
      "Rozpocznij grę",
      "TAK",
      "NIE",
      "Czy na pewno chcesz się wylogować?"}},
};

using TextShaping = UiTest;

TEST_F(TextShaping, EveryLabelOfEveryLanguageFindsAllItsGlyphs) {
    ASSERT_EQ(kLabels.size(), 7u);
    for (const LabelSet& set : kLabels)
        for (const std::string& label : set.labels) {
            std::vector<char32_t> missing;
            EXPECT_TRUE(ui->shapeText(label, &missing))
                << set.language << ": \"" << label << "\" misses " << missing.size()
                << " glyph(s), first U+" << std::hex
                << (missing.empty() ? 0u : unsigned(missing[0]));
        }
    EXPECT_TRUE(engine.log().warnings().empty()) << engine.log().warnings().front();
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
