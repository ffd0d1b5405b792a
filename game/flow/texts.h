#pragma once
// Every fixed on-screen label of the game, in its seven text sets, and the rules that pick a
// set from the device's language. The level's labels are written by pauseScript, the menu's
// by menu; both read the language once, when their scene starts.
//
// Every text here is exact, punctuation, spacing and case included: the rows that look alike
// (the three continue buttons, the two restart labels, the two exit labels, the two settings
// captions) are written once per set and shared, so they can never drift apart.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace nw {

enum class TextSet { English, Russian, German, Japanese, Korean, French, Polish };

// The labels of a level, one per widget field of pauseScript.
struct LevelTexts {
    std::string_view textPause;     // pause panel title
    std::string_view continuePlay;  // pause panel: continue (also ContinueEnd, continue1)
    std::string_view settings;      // pause panel: settings (also settings2)
    std::string_view Exit;          // pause panel: exit (also Exit3)
    std::string_view SpeedSens;     // settings panel: view-speed caption
    std::string_view Back;          // settings panel: back
    std::string_view exitToZone;    // forbidden-zone notice
    std::string_view pizza;         // pizza hint
    std::string_view hantzanyato;   // hands-busy hint
    std::string_view Death;         // death screen message
    std::string_view Restart;       // restart buttons (Restart, RestardENd)
    std::string_view glava1;        // end of chapter one
    std::string_view glava2;        // end of chapter two
    std::string_view loading;       // loading caption
    std::string_view pravilo;       // rules screen title
    std::string_view naidite;       // chapter-one goal
    std::string_view naidite2;      // chapter-two goal
};

// The labels of the main menu, one per caption field of menu.
struct MenuTexts {
    std::string_view startgame;  // start-game button
    std::string_view setting;    // settings button
    std::string_view Exit;       // exit button
    std::string_view loading;    // loading caption
    std::string_view yest;       // exit confirmation: yes
    std::string_view no;         // exit confirmation: no
    std::string_view tochno;     // exit confirmation question
};

inline constexpr std::array<LevelTexts, 7> kLevelTexts = {{
    // English
    {"Pause", "Continue", "Settings", "Exit", "View speed", "Back", "I don't need to go there.",
     "Eh ... How I want pizza", "My hands are busy.", "YOU ARE DEAD", "Restart",
     "End of Chapter 1.", "End of Chapter 2.", "Loading", "Rules of the game:",
     "Find 3 components to fix your car.", "Start the generator to lower the bridge."},
    // Russian
    {"Пауза", "Продолжить", "Настройки", "Выход", "Скорость обзора", "Назад", "Мне туда не надо.",
     "Эх... Как хочется пиццы", "Мои руки заняты.", "ВЫ ПОГИБЛИ", "Рестарт", "Конец 1 главы.",
     "Конец 2 главы.", "Загрузка", "Правила игры:", "Найдите 3 компонента для починки автомобиля.",
     "Запустите генератор, чтобы опустить мост."},
    // German
    {"Pause", "Fortsetzen", "die Einstellungen", "Ausgang", "Geschwindigkeit anzeigen", "Zurück",
     "Ich muss nicht dorthin gehen.", "Eh ... wie ich Pizza will", "Meine Hände sind beschäftigt.",
     "DU BIST TOT", "NEU STARTEN", "Ende von Kapitel 1.", "Ende von Kapitel 2.", "Wird geladen",
     "Spielregeln:", "Finden Sie 3 Komponenten, um Ihr Auto zu reparieren.",
     "Starte den Generator, um die Brücke abzusenken."},
    // Japanese
    {"一時停止", "継続する", "設定", "出口", "表示速度", "バック", "私はそこに行く必要はありません",
     "えっ…どうやってピザが欲しいの", "私の手は忙しい", "あなたが死んでいる", "再起動",
     "第1章の終わり.", "第2章の終わり.", "読み込み中", "ゲームのルール",
     "あなたの車を修理するための3つのコンポーネントを見つける", "発電機を始動して橋を下げます。"},
    // Korean (the chapter-two end is ours; the rest as the game has always shown them)
    {"중지", "계속하다", "설정", "출구", "보기 속도", "뒤", "거기 갈 필요 없어",
     "어 ... 내가 원하는 피자", "내 손은 바쁘다", "당신은 죽은", "재시작", "1 장 끝", "2장 끝",
     "로딩 중", "게임의 규칙", "자동차 수리를위한 3 가지 부품 찾기",
     "교량을 낮추려면 생성기를 시작하십시오."},
    // French
    {"Pause", "Continuer", "Paramètres", "Sortir", "Afficher la vitesse", "Dos",
     "Je n'ai pas besoin d'y aller.", "Eh ... comme je veux de la pizza",
     "Mes mains sont occupées.", "TU ES MORT", "REDÉMARRER", "Fin du chapitre 1.",
     "Fin du chapitre 2.", "Chargement",
     "Règles du jeu:", "Trouvez 3 composants pour réparer votre voiture.",
     "Démarrer le générateur pour abaisser le pont."},
    // Polish
    {"Wstrzymaj", "Kontynuuj", "Ustawienia", "Zakończ", "Szybkość przeglądania", "Wstecz",
     "Nie muszę tam iść.", "Ech ... Chcę pizzę", "Moje ręce są zajęte.", "ZMARŁEŚ", "RESTART",
     "Koniec rozdziału 1.", "Koniec rozdziału 2.", "Ładowanie", "Zasady gry:",
     "Znajdź 3 komponenty do naprawy samochodu.", "Uruchom generator, aby obniżyć most."},
}};

inline constexpr std::array<MenuTexts, 7> kMenuTexts = {{
    {"Start game", "Settings", "Exit", "Loading", "Yes", "No", "Do you want to log out?"},
    {"Начать игру", "Настройки", "Выход", "Загрузка", "ДА", "НЕТ", "Вы точно хотите выйти?"},
    {"Spiel starten", "die Einstellungen", "Ausgang", "Wird geladen", "Ja", "Nein",
     "Möchten Sie sich abmelden?"},
    {"ゲームをスタート", "設定", "出口", "読み込み中", "はい", "番号", "ログアウトしますか"},
    {"게임을 시작하다", "설정", "출구", "로딩 중", "예", "아니", "로그 아웃 하시겠습니까"},
    {"Démarrer jeu", "Paramètres", "Sortir", "Chargement", "Oui", "Non",
     "Voulez-vous vous déconnecter?"},
    {"Rozpocznij grę", "Ustawienia", "Zakończ", "Ładowanie", "TAK", "NIE",
     "Czy na pewno chcesz się wylogować?"},
}};

// The labels of the menu's settings panel that no other screen has; its title, view-speed
// caption and back button take the menu's and the level's rows above.
struct SettingsTexts {
    std::string_view captions;  // captions switch
    std::string_view vsync;     // vsync switch
    std::string_view on;        // a switch that is on
    std::string_view off;       // a switch that is off
};

inline constexpr std::array<SettingsTexts, 7> kSettingsTexts = {{
    {"Captions", "Vsync", "On", "Off"},
    {"Субтитры", "Вертикальная синхронизация", "Вкл", "Выкл"},
    {"Untertitel", "VSync", "An", "Aus"},
    {"字幕", "垂直同期", "オン", "オフ"},
    {"자막", "수직 동기화", "켜기", "끄기"},
    {"Sous-titres", "Synchro verticale", "Activé", "Désactivé"},
    {"Napisy", "Synchronizacja pionowa", "Wł.", "Wył."},
}};

// Every text of every set, level, menu and settings panel, for checks that they all render
// (glyph coverage tests and the text-shaping benchmark).
inline std::vector<std::string_view> everyText() {
    std::vector<std::string_view> out;
    for (const LevelTexts& t : kLevelTexts)
        for (std::string_view s : {t.textPause, t.continuePlay, t.settings, t.Exit, t.SpeedSens,
                                   t.Back, t.exitToZone, t.pizza, t.hantzanyato, t.Death, t.Restart,
                                   t.glava1, t.glava2, t.loading, t.pravilo, t.naidite, t.naidite2})
            out.push_back(s);
    for (const MenuTexts& t : kMenuTexts)
        for (std::string_view s :
             {t.startgame, t.setting, t.Exit, t.loading, t.yest, t.no, t.tochno})
            out.push_back(s);
    for (const SettingsTexts& t : kSettingsTexts)
        for (std::string_view s : {t.captions, t.vsync, t.on, t.off}) out.push_back(s);
    return out;
}

inline const LevelTexts& levelTexts(TextSet s) {
    return kLevelTexts[static_cast<int>(s)];
}
inline const MenuTexts& menuTexts(TextSet s) {
    return kMenuTexts[static_cast<int>(s)];
}
inline const SettingsTexts& settingsTexts(TextSet s) {
    return kSettingsTexts[static_cast<int>(s)];
}

// The languages the game tests for, in the order it tests them. Ukrainian and Belarusian
// devices get the Russian set.
struct LanguageTest {
    std::string_view code;  // normalised language code, as Engine::language() gives it
    TextSet set;
};
inline constexpr std::array<LanguageTest, 9> kLanguageTests = {{
    {"ru", TextSet::Russian},
    {"en", TextSet::English},
    {"de", TextSet::German},
    {"ja", TextSet::Japanese},
    {"ko", TextSet::Korean},
    {"fr", TextSet::French},
    {"uk", TextSet::Russian},
    {"be", TextSet::Russian},
    {"pl", TextSet::Polish},
}};

// Runs the language tests in their order and calls apply(set) for each one that matches. The
// tests do not stop at a match (none of the later ones can match again); a language outside
// the list calls nothing, and the caller keeps what it had.
template <class F>
void forEachMatchingTextSet(std::string_view language, F&& apply) {
    for (const LanguageTest& t : kLanguageTests)
        if (language == t.code) apply(t.set);
}

// The set a level shows for a language: English unless one of the tests matches.
inline TextSet levelTextSetFor(std::string_view language) {
    TextSet set = TextSet::English;
    forEachMatchingTextSet(language, [&](TextSet s) { set = s; });
    return set;
}

// The set the menu shows for a language, or nothing: the menu keeps its authored texts.
inline std::optional<TextSet> menuTextSetFor(std::string_view language) {
    std::optional<TextSet> set;
    forEachMatchingTextSet(language, [&](TextSet s) { set = s; });
    return set;
}

}  // namespace nw
