#pragma once
// Small level and menu scenes for the flow tests, an engine with the facilities they need,
// and frame helpers that drive input the way the app does.
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "game/flow/register.h"
#include "game/player/register.h"

namespace nw::flowtest {

using nlohmann::json;

inline constexpr float kDt = 1.0f / 60.0f;

// A content folder of its own: an index naming the three scenes, each a tiny scene, so a
// scene load in a test lands somewhere cheap and known.
struct TempContent {
    std::filesystem::path dir;
    TempContent() {
        // A parameterised test's name ("Name/2") would make a folder inside a folder that
        // the clean-up leaves behind.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');
        dir = std::filesystem::temp_directory_path() /
              ("nw_flow_" + std::to_string(::getpid()) + "_" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + test);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        write("scenes/index.json",
              R"({"test 1": "menu.json", "test 2": "one.json", "test 3": "two.json"})");
        for (const char* f : {"menu.json", "one.json", "two.json"})
            write(std::string("scenes/") + f, R"({"objects": [{"id": "root"}]})");
    }
    ~TempContent() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& rel, const std::string& text) const {
        std::ofstream(dir / rel) << text;
    }
};

inline std::unique_ptr<Engine> makeEngine(const std::string& language,
                                          const std::filesystem::path& content,
                                          const std::filesystem::path& data = {}) {
    EngineConfig cfg;
    cfg.contentDir = content;
    cfg.dataDir = data;
    cfg.language = language;
    cfg.headless = true;
    auto e = std::make_unique<Engine>(cfg);
    e->log().quiet = true;
    e->renderEnabled = false;
    installUi(*e);
    installAnimation(*e);
    installAudio(*e, true);
    registerPlayerComponents(e->registry());
    registerFlowComponents(e->registry());
    std::string err;
    e->loadSceneIndex(err);
    return e;
}

// One frame as the app runs it: input starts its frame, then the engine steps.
inline void frame(Engine& e, float dt = kDt) {
    e.frame(dt);
    e.input().beginFrame();
}
inline void frames(Engine& e, int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) frame(e, dt);
}
// A key pressed in one frame and released in the next.
inline void pressKey(Engine& e, const char* key) {
    e.input().keyEvent(key, true);
    frame(e);
    e.input().keyEvent(key, false);
    frame(e);
}
// A mouse tap on the centre of a widget: press in one frame, release in the next.
inline bool tap(Engine& e, const std::string& id) {
    auto* ui = e.system<UiSystem>();
    const auto c = ui ? ui->buttonCentre(id) : std::nullopt;
    if (!c) return false;
    e.input().mouseMove(*c);
    e.input().mouseButton(0, true);
    frame(e);
    e.input().mouseButton(0, false);
    frame(e);
    return true;
}

// --- Scene building ---
inline json object(const std::string& id, const std::string& parent,
                   json components = json::array(), bool active = true) {
    json o = {{"id", id}, {"components", std::move(components)}};
    if (!parent.empty()) o["parent"] = "#" + parent;
    if (!active) o["active"] = false;
    return o;
}
inline json rect(float w = 120, float h = 80) {
    return {{"type", "RectTransform"}, {"sizeDelta", {w, h}}};
}
inline json textObject(const std::string& id, const std::string& parent, const std::string& text) {
    return object(id, parent, json::array({{{"type", "Text"}, {"text", text}}}));
}
// A button at (x, y) reference pixels from the canvas centre, calling `handler`.
inline json button(const std::string& id, const std::string& parent, float x, float y,
                   const std::string& handler) {
    json o = object(id, parent,
                    json::array({rect(),
                                 {{"type", "Image"}},
                                 {{"type", "Button"}, {"onClick", json::array({handler})}}}));
    o["position"] = {x, y, 0};
    return o;
}

// The widget ids of the level fixture that carry a label, with the pauseScript field that
// names each.
struct LabelWidget {
    const char* field;
    const char* id;
};
inline constexpr LabelWidget kLevelLabels[] = {
    {"textPause", "t_pause"},    {"continuePlay", "b_continue_text"},
    {"settings", "t_settings"},  {"Exit", "t_exit"},
    {"SpeedSens", "t_speed"},    {"Back", "t_back"},
    {"exitToZone", "t_zone"},    {"pizza", "t_pizza"},
    {"hantzanyato", "t_hand"},   {"settings2", "t_settings2"},
    {"Death", "t_death"},        {"Restart", "t_restart"},
    {"Exit3", "t_exit3"},        {"glava1", "t_glava1"},
    {"glava2", "t_glava2"},      {"ContinueEnd", "t_contEnd"},
    {"RestardENd", "t_restEnd"}, {"loading2", "t_loading"},
    {"pravilo", "t_rules"},      {"naidite", "t_goal1"},
    {"naidite2", "t_goal2"},     {"continue1", "t_cont1"},
};

// A level with every screen widget pauseScript touches. Ids: "pause" (pauseScript),
// "player", "point", "map", "pausePanel", "settingsPanel", "overlay", "slider", "number",
// "percent", "knob", "ghostPause", "b_continue", "take0".."take5", "drop0".."drop5".
inline std::string levelScene() {
    json objs = json::array();
    auto add = [&](json o) { objs.push_back(std::move(o)); };
    add(object("canvas", "", json::array({{{"type", "Canvas"}}})));
    // The playing controls.
    add(button("ghostPause", "canvas", 800, 400, "#pause:pauseScript.PauseOn"));
    add(object("joystick", "canvas", json::array({rect()})));
    add(object("knob", "joystick", json::array({rect()})));
    for (const char* id : {"sitDown", "sitUp", "sitOff"}) add(object(id, "canvas"));
    for (const char* id : {"pricel", "speed", "speedBack", "map1", "map2"})
        add(object(id, "canvas", json::array({{{"type", "Image"}}})));
    for (int i = 0; i < 6; ++i) {
        add(object("take" + std::to_string(i), "canvas", json::array({{{"type", "Image"}}})));
        add(object("drop" + std::to_string(i), "canvas", json::array({{{"type", "Image"}}})));
    }
    add(textObject("t_hand", "canvas", "hand"));
    add(textObject("t_pizza", "canvas", "pizza"));
    add(textObject("t_zone", "canvas", "zone"));
    add(textObject("t_decoy", "canvas", "decoy"));
    // The pause panel, covering the controls while it is open.
    add(object("pausePanel", "canvas", json::array({{{"type", "Image"}}}), false));
    add(textObject("t_pause", "pausePanel", "pause"));
    add(button("b_continue", "pausePanel", 0, 0, "#pause:pauseScript.continues"));
    add(textObject("b_continue_text", "b_continue", "continue"));
    add(button("b_settings", "pausePanel", 0, -150, "#pause:pauseScript.Settings"));
    add(textObject("t_settings", "b_settings", "settings"));
    add(button("b_exit", "pausePanel", 0, -300, "#pause:pauseScript.Exitin"));
    add(textObject("t_exit", "b_exit", "exit"));
    // The settings panel.
    add(object("settingsPanel", "canvas", json::array(), false));
    add(textObject("t_speed", "settingsPanel", "speed"));
    add(textObject("t_back", "settingsPanel", "back"));
    add(textObject("t_settings2", "settingsPanel", "settings"));
    add(object("slider", "settingsPanel",
               json::array({{{"type", "Slider"}, {"minValue", 0.1}, {"maxValue", 10}}})));
    add(textObject("number", "settingsPanel", "?"));
    // Death, chapter end, rules.
    for (const char* id : {"t_death", "t_restart", "t_exit3", "t_glava1", "t_glava2", "t_contEnd",
                           "t_restEnd", "t_rules", "t_goal1", "t_goal2", "t_cont1"})
        add(textObject(id, "canvas", id));
    // The loading overlay.
    add(object("overlay", "canvas"));
    add(textObject("t_loading", "overlay", "..."));
    add(textObject("percent", "overlay", "90%"));
    // The world.
    add(object("map", ""));
    json player =
        object("player", "", json::array({{{"type", "FPScontroller"}}, {{"type", "Animator"}}}));
    player["position"] = {3, 1, -4};
    add(player);
    add(object("point", ""));
    // The canvases the pause hides while it is open.
    add(object("controls", "", json::array({{{"type", "Canvas"}}})));
    add(object("captions", "", json::array({{{"type", "Canvas"}}})));

    json p = {{"type", "pauseScript"},
              {"PausePhone", "#pausePanel"},
              {"SettingsPhone", "#settingsPanel"},
              {"sliderSens", "#slider"},
              {"number", "#number"},
              {"player", "#player"},
              {"ghostPause", "#ghostPause"},
              {"GhostJoistick", "#joystick"},
              {"SitDown", "#sitDown"},
              {"SitUp", "#sitUp"},
              {"sitOff", "#sitOff"},
              {"pricel", "#pricel"},
              {"speed", "#speed"},
              {"speedBack", "#speedBack"},
              {"handZan", "#t_hand"},
              {"map1", "#map1"},
              {"map2", "#map2"},
              {"stick", "#knob"},
              {"point", "#point"},
              {"map", "#map"},
              {"loadNubmers", "#percent"},
              {"OverlayLoading", "#overlay"},
              {"playerAnim", "#player:Animator"},
              {"interf", "#controls:Canvas"},
              {"captionsCanvas", "#captions:Canvas"},
              // Pointed elsewhere on purpose: the caption must still land in loading2's widget.
              {"loading1", "#t_decoy"}};
    for (const auto& l : kLevelLabels) p[l.field] = std::string("#") + l.id;
    const char* takes[] = {"Take", "Take1", "Take2", "Take3", "Take4", "Take5"};
    const char* drops[] = {"Drop", "Drop1", "Drop2", "Drop3", "Drop4", "Drop5"};
    for (int i = 0; i < 6; ++i) {
        p[takes[i]] = "#take" + std::to_string(i);
        p[drops[i]] = "#drop" + std::to_string(i);
    }
    add(object("pause", "", json::array({p})));
    return json{{"objects", objs}}.dump();
}

// The menu fixture. Ids: "menu", "startLvl" (chapter panel), "loadscreen", "number",
// "yesNo", "b_start", "b_play", "b_play2", and the caption texts "c_start", "c_setting",
// "c_exit", "c_loading", "c_yes", "c_no", "c_question".
inline std::string menuScene() {
    json objs = json::array();
    auto add = [&](json o) { objs.push_back(std::move(o)); };
    add(object("canvas", "", json::array({{{"type", "Canvas"}}})));
    add(button("b_start", "canvas", 0, 0, "#menu:menu.StartPlay"));
    add(textObject("c_start", "b_start", "START"));
    add(textObject("c_setting", "canvas", "SETTINGS"));
    add(textObject("c_exit", "canvas", "EXIT"));
    add(object("startLvl", "canvas", json::array(), false));
    add(button("b_play", "startLvl", -300, 0, "#menu:menu.play"));
    add(button("b_play2", "startLvl", 300, 0, "#menu:menu.play2"));
    add(object("loadscreen", "canvas", json::array({{{"type", "Image"}}}), false));
    add(textObject("c_loading", "loadscreen", "LOADING"));
    add(textObject("number", "loadscreen", "0%"));
    add(object("yesNo", "canvas", json::array(), false));
    add(textObject("c_question", "yesNo", "QUIT?"));
    add(textObject("c_yes", "yesNo", "YES"));
    add(textObject("c_no", "yesNo", "NO"));
    add(object("menu", "",
               json::array({{{"type", "menu"},
                             {"startgame", "#c_start"},
                             {"setting", "#c_setting"},
                             {"Exit", "#c_exit"},
                             {"loading", "#c_loading"},
                             {"numberload", "#number"},
                             {"yes_no", "#yesNo"},
                             {"tochno", "#c_question"},
                             {"yest", "#c_yes"},
                             {"not", "#c_no"},
                             {"StartLVL", "#startLvl"},
                             {"loadscene1", "#loadscreen"}}})));
    return json{{"objects", objs}}.dump();
}

inline Text* text(Engine& e, const std::string& id) {
    GameObject* o = e.scene().findById(id);
    return o ? o->getComponent<Text>() : nullptr;
}
inline std::string textOf(Engine& e, const std::string& id) {
    Text* t = text(e, id);
    return t ? t->text() : std::string("<missing " + id + ">");
}
inline GameObject& obj(Engine& e, const std::string& id) {
    GameObject* o = e.scene().findById(id);
    if (!o) throw std::runtime_error("no object " + id);
    return *o;
}

}  // namespace nw::flowtest
