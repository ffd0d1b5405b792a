// The interface per frame: layout and pointer dispatch of a 200-widget canvas with two
// fingers down, and shaping every fixed label of the game in its seven languages.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"

namespace {

using namespace nw;
using json = nlohmann::json;

struct LabelSet {
    const char* language;
    std::vector<std::string> labels;
};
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

EngineConfig config() {
    EngineConfig c;
    c.contentDir = std::string(NW_SOURCE_DIR) + "/content";
    c.headless = true;
    return c;
}

class LookArea : public Component {
  public:
    void onPointerDown(const PointerEvent&) override { ++downs; }
    void onPointerUp(const PointerEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

// 20 panels of 9 buttons with captions, a look area and the joystick: 200 widgets.
json canvasOf200() {
    json objs = json::array();
    objs.push_back({{"id", "canvas"}, {"components", {{{"type", "Canvas"}}}}});
    objs.push_back({{"id", "look"},
                    {"parent", "#canvas"},
                    {"components",
                     {{{"type", "RectTransform"},
                       {"anchorMin", {0.5, 0}},
                       {"anchorMax", {1, 1}},
                       {"sizeDelta", {0, 0}}},
                      {{"type", "Image"}, {"color", {1, 1, 1, 0}}, {"raycastTarget", true}},
                      {{"type", "LookArea"}}}}});
    objs.push_back({{"id", "stick"},
                    {"parent", "#canvas"},
                    {"position", {250, 250, 0}},
                    {"components",
                     {{{"type", "RectTransform"},
                       {"anchorMin", {0, 0}},
                       {"anchorMax", {0, 0}},
                       {"sizeDelta", {300, 300}}},
                      {{"type", "Image"}, {"sprite", "asset:sprite/ring"}},
                      {{"type", "VirtualJoystick"}, {"knob", "#knob"}}}}});
    objs.push_back({{"id", "knob"},
                    {"parent", "#stick"},
                    {"components",
                     {{{"type", "RectTransform"}, {"sizeDelta", {120, 120}}},
                      {{"type", "Image"}, {"sprite", "asset:sprite/knob"}}}}});
    int n = 4;
    for (int p = 0; p < 20; ++p) {
        const std::string pid = "panel" + std::to_string(p);
        objs.push_back({{"id", pid},
                        {"parent", "#canvas"},
                        {"position", {(p % 5) * 300.0f - 600, (p / 5) * 200.0f - 300, 0}},
                        {"components",
                         {{{"type", "RectTransform"}, {"sizeDelta", {280, 180}}},
                          {{"type", "Image"}, {"sprite", "asset:sprite/panel"}}}}});
        ++n;
        for (int b = 0; b < 9 && n < 200; ++b, ++n) {
            objs.push_back({{"id", pid + "b" + std::to_string(b)},
                            {"parent", "#" + pid},
                            {"position", {(b % 3) * 90.0f - 90, (b / 3) * 55.0f - 55, 0}},
                            {"components",
                             {{{"type", "RectTransform"}, {"sizeDelta", {80, 50}}},
                              {{"type", "Image"}, {"sprite", "asset:sprite/button"}},
                              {{"type", "Button"}},
                              {{"type", "Text"}, {"text", "OK"}, {"fontSize", 24}}}}});
        }
    }
    return objs;
}

void BM_LayoutAndDispatch200Widgets(benchmark::State& state) {
    Engine engine(config());
    engine.log().quiet = true;
    engine.renderEnabled = false;
    installUi(engine);
    engine.registry().add<LookArea>("LookArea");
    std::string err;
    if (!engine.loadSceneFromJson("bench", json{{"objects", canvasOf200()}}.dump(), "bench.json",
                                  err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    Input& in = engine.input();
    in.beginFrame();
    in.touchEvent(0, TouchPhase::Began, vec2(250, 250));   // the stick
    in.touchEvent(1, TouchPhase::Began, vec2(1500, 600));  // the look area
    engine.frame(1.0f / 60);
    int i = 0;
    for (auto _ : state) {
        in.beginFrame();
        const float t = static_cast<float>(i++ % 100);
        in.touchEvent(0, TouchPhase::Moved, vec2(250 + t, 250 - t));
        in.touchEvent(1, TouchPhase::Moved, vec2(1500 - t, 600 + t));
        // A tap on a button every 10 frames.
        if (i % 10 == 0) in.touchEvent(2, TouchPhase::Began, vec2(360, 240));
        if (i % 10 == 1) in.touchEvent(2, TouchPhase::Ended, vec2(360, 240));
        engine.frame(1.0f / 60);
    }
    const auto widgets = engine.system<UiSystem>()->widgets().size();
    state.counters["widgets"] = static_cast<double>(widgets);
}
BENCHMARK(BM_LayoutAndDispatch200Widgets)->Unit(benchmark::kMicrosecond);

void BM_ShapeEveryLabel(benchmark::State& state) {
    Engine engine(config());
    engine.log().quiet = true;
    installUi(engine);
    UiSystem& ui = *engine.system<UiSystem>();
    std::size_t chars = 0;
    for (const auto& set : kLabels)
        for (const auto& l : set.labels) chars += l.size();
    for (auto _ : state)
        for (const auto& set : kLabels)
            for (const auto& l : set.labels) {
                benchmark::DoNotOptimize(ui.shapeText(l));
                benchmark::DoNotOptimize(ui.measureText(l, 40));
            }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chars));
}
BENCHMARK(BM_ShapeEveryLabel)->Unit(benchmark::kMicrosecond);

}  // namespace
