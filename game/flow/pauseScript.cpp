/*
 * Runs the level's screens from one component: onCreate starts the timed overlay and fills the
 * labels and the slider, and update then does the work of each frame. The slider is the source of
 * the view speed: its raw value goes to the stored settings, and a copy raised to at least 1 goes
 * to the number text and the player's controller. PauseOn and continues switch largely the same
 * widgets off and on, and sitPC tells update which of the two "escape" should call. Two flags
 * remember which canvases the pause itself hid, so that continuing shows no others.
 */
#include "game/flow/pauseScript.h"

#include <charconv>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/flow/texts.h"
#include "game/player/FPScontroller.h"

namespace nw {

namespace {

// Like the helpers below, it skips a null pointer: many fields are not marked required, so callers
// pass them on without a check.
void setText(Text* t, std::string_view s) {
    if (t) t->setText(s);
}
// Switches only this one component; activate below switches the whole object.
void show(Component* c, bool on) {
    if (c) c->setEnabled(on);
}
void activate(GameObject* o, bool on) {
    if (o) o->setActive(on);
}
// Hides a canvas that shows and notes it; a second pause before the first has settled
// keeps the note.
void hideCanvas(Canvas* c, bool& hid) {
    // A canvas that is already off is left alone and not noted, so restoreCanvas will not turn on
    // something the pause did not hide.
    if (!c || !c->enabled()) return;
    c->setEnabled(false);
    hid = true;
}
void restoreCanvas(Canvas* c, bool& hid) {
    if (c && hid) c->setEnabled(true);
    // The note is dropped even when nothing was shown, so a later continue starts from a clear
    // flag.
    hid = false;
}

}  // namespace

// The strings are the names that scene fields and button bindings go by, so renaming one here cuts
// it off from the data that uses it. An operation is a method that a button can call.
void pauseScript::describe(FieldTable<pauseScript>& t) {
    t.field("PausePhone", &pauseScript::PausePhone).required();
    t.field("SettingsPhone", &pauseScript::SettingsPhone).required();
    t.field("language", &pauseScript::language);
    t.field("textPause", &pauseScript::textPause);
    t.field("continuePlay", &pauseScript::continuePlay);
    t.field("settings", &pauseScript::settings);
    t.field("Exit", &pauseScript::Exit);
    t.field("SpeedSens", &pauseScript::SpeedSens);
    t.field("Back", &pauseScript::Back);
    t.field("exitToZone", &pauseScript::exitToZone);
    t.field("pizza", &pauseScript::pizza);
    t.field("hantzanyato", &pauseScript::hantzanyato);
    t.field("settings2", &pauseScript::settings2);
    t.field("sensNumber", &pauseScript::sensNumber);
    t.field("sliderSens", &pauseScript::sliderSens).required();
    t.field("number", &pauseScript::number).required();
    t.field("player", &pauseScript::player).required();
    t.field("Senss", &pauseScript::Senss);
    t.field("ghostPause", &pauseScript::ghostPause);
    t.field("GhostJoistick", &pauseScript::GhostJoistick);
    t.field("SitDown", &pauseScript::SitDown);
    t.field("SitUp", &pauseScript::SitUp);
    t.field("sitOff", &pauseScript::sitOff);
    t.field("pricel", &pauseScript::pricel);
    t.field("candy", &pauseScript::candy);
    t.field("hearts", &pauseScript::hearts);
    t.field("hearts1", &pauseScript::hearts1);
    t.field("hearts2", &pauseScript::hearts2);
    t.field("numcandy", &pauseScript::numcandy);
    t.field("speed", &pauseScript::speed);
    t.field("speedBack", &pauseScript::speedBack);
    t.field("handZan", &pauseScript::handZan);
    t.field("Death", &pauseScript::Death);
    t.field("Restart", &pauseScript::Restart);
    t.field("Exit3", &pauseScript::Exit3);
    t.field("glava1", &pauseScript::glava1);
    t.field("glava2", &pauseScript::glava2);
    t.field("ContinueEnd", &pauseScript::ContinueEnd);
    t.field("RestardENd", &pauseScript::RestardENd);
    t.field("loading1", &pauseScript::loading1);
    t.field("loading2", &pauseScript::loading2);
    t.field("pravilo", &pauseScript::pravilo);
    t.field("naidite", &pauseScript::naidite);
    t.field("naidite2", &pauseScript::naidite2);
    t.field("continue1", &pauseScript::continue1);
    t.field("map1", &pauseScript::map1);
    t.field("map2", &pauseScript::map2);
    t.field("mapoff", &pauseScript::mapoff);
    t.field("stick", &pauseScript::stick);
    t.field("sitPC", &pauseScript::sitPC);
    t.field("Take", &pauseScript::Take);
    t.field("Take1", &pauseScript::Take1);
    t.field("Take2", &pauseScript::Take2);
    t.field("Take3", &pauseScript::Take3);
    t.field("Take4", &pauseScript::Take4);
    t.field("Take5", &pauseScript::Take5);
    t.field("Drop", &pauseScript::Drop);
    t.field("Drop1", &pauseScript::Drop1);
    t.field("Drop2", &pauseScript::Drop2);
    t.field("Drop3", &pauseScript::Drop3);
    t.field("Drop4", &pauseScript::Drop4);
    t.field("Drop5", &pauseScript::Drop5);
    t.field("point", &pauseScript::point);
    t.field("Player", &pauseScript::Player);
    t.field("map", &pauseScript::map);
    t.field("loadNubmers", &pauseScript::loadNubmers).required();
    t.field("OverlayLoading", &pauseScript::OverlayLoading).required();
    t.field("playerAnim", &pauseScript::playerAnim);
    t.field("interf", &pauseScript::interf);
    t.field("captionsCanvas", &pauseScript::captionsCanvas);
    t.operation("PauseOn", &pauseScript::PauseOn);
    t.operation("continues", &pauseScript::continues);
    t.operation("Settings", &pauseScript::Settings);
    t.operation("back", &pauseScript::back);
    t.operation("Exitin", &pauseScript::Exitin);
}

std::string pauseScript::formatNumber(float v) {
    // to_chars without a format gives the shortest text that reads back as the same value.
    char buf[32];
    // The shortest form of a float takes well under 32 characters, so the error code is not looked
    // at. to_chars writes no terminator, which is why r.ptr marks the end of the text.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Looked up anew on each call and null when the player is unset or has no FPScontroller, so
// callers test the result before using it.
FPScontroller* pauseScript::controller() const {
    return player ? player->getComponent<FPScontroller>() : nullptr;
}

void pauseScript::onCreate() {
    // 1. The level-start loading overlay.
    start(Fake_loading(), "Fake_loading");
    // 2. The loading caption is written into loading2's widget.
    loading1 = loading2;
    // 3. Labels: the English set, then the set of the device's language if it has one.
    applyTexts(levelTexts(TextSet::English));
    // Comes after the English pass so that a language with no match keeps the English labels; a
    // matching set overwrites all of them.
    forEachMatchingTextSet(engine().language(), [&](TextSet s) { applyTexts(levelTexts(s)); });
    // 4. The view speed: 5 on a first start, else the stored value.
    if (sliderSens) {
        // The slider has to be filled before the first update, which stores whatever it holds: a
        // stored 3.5 would otherwise be replaced by the slider's authored value.
        sliderSens->setValue(kDefaultViewSpeed);
        if (engine().settings().hasKey(Senss))
            sliderSens->setValue(engine().settings().getFloat(Senss, kDefaultViewSpeed));
    }
    if (!controller())
        engine().log().warnOnce("pauseScript.player",
                                "pauseScript: the player has no FPScontroller; the view speed "
                                "reaches no one");
}

// Writes every caption on each call, so a later set fully replaces an earlier one. Some texts
// serve several widgets: continuePlay goes to three, and settings, Exit and Restart to two each.
void pauseScript::applyTexts(const LevelTexts& t) {
    setText(textPause, t.textPause);
    setText(continuePlay, t.continuePlay);
    setText(settings, t.settings);
    setText(settings2, t.settings);
    setText(Exit, t.Exit);
    setText(SpeedSens, t.SpeedSens);
    setText(Back, t.Back);
    setText(exitToZone, t.exitToZone);
    setText(pizza, t.pizza);
    setText(hantzanyato, t.hantzanyato);
    setText(Death, t.Death);
    setText(Restart, t.Restart);
    setText(RestardENd, t.Restart);
    setText(Exit3, t.Exit);
    setText(glava1, t.glava1);
    setText(glava2, t.glava2);
    setText(ContinueEnd, t.continuePlay);
    // loading1 already refers to loading2's widget here, because onCreate reassigns it before the
    // first call. In the other order the caption would go to the widget authored as loading1.
    setText(loading1, t.loading);
    setText(pravilo, t.pravilo);
    setText(naidite, t.naidite);
    setText(naidite2, t.naidite2);
    setText(continue1, t.continuePlay);
}

void pauseScript::showNumber(float v) {
    // The text is rebuilt only when the value changes, so a still slider costs nothing.
    if (!number || v == shownNumber_) return;
    // Starts at -1, so the first speed of 0 or more differs from it and is written.
    shownNumber_ = v;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    number->setText(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void pauseScript::update() {
    Engine& e = engine();
    Input& in = e.input();
    // Without a slider the speed is a constant 5, which is then stored and handed on like any
    // other.
    const float raw = sliderSens ? sliderSens->value() : kDefaultViewSpeed;
    // 1.
    sensNumber = raw;
    // 2.
    if (in.getKeyDown("j")) takeScreenshot();
    // 3. Stored every frame; the store only writes the file when the value has changed.
    e.settings().setFloat(Senss, raw);
    // 4.
    showNumber(sensNumber);
    // 5. Below 1 the view speed is used and shown as 1; the raw value stays stored.
    if (sensNumber < 1) {
        sensNumber = 1;
        showNumber(1);
    }
    // 6.
    if (FPScontroller* c = controller()) c->sensetyvity = sensNumber;
    // 7. The reset key: every stored setting goes, chapter progress included.
    if (in.getKeyUp("p")) {
        // The slider goes back to 5 along with the deletion, since the next update stores its
        // value again and would otherwise bring the old speed back.
        e.settings().deleteAll();
        e.settings().saveNow();
        e.log().debug("сборс");
        if (sliderSens) sliderSens->setValue(kDefaultViewSpeed);
    }
    // 8.
    if (point && player) {
        const vec3 p = player->transform().position();
        // Only x and z follow the player: at (12, 3, -40) the marker goes to (12, 180, -40),
        // whatever the player's own height.
        point->transform().setPosition({p.x, kPointHeight, p.z});
    }
    // 9, 10. sitPC changes only a frame after the pause opens or closes, so the press that
    // opens the pause is not also seen as closing it. A controller pulled out mid-run opens
    // the pause as "escape" does (and never closes it).
    if ((in.getKeyDown("escape") || in.padRemoved()) && !sitPC) {
        PauseOn();
        if (FPScontroller* c = controller()) c->coursor = false;
    }
    if (in.getKeyDown("escape") && sitPC) continues();
}

void pauseScript::takeScreenshot() {
    auto* render = engine().system<RenderSystem>();
    if (!render) {
        engine().log().warnOnce("pauseScript.screenshot",
                                "pauseScript: no renderer in this run; no screenshot taken");
        return;
    }
    // The file name is fixed, so every screenshot is sent to the same path.
    render->requestScreenshot(engine().config().dataDir / "scene.png");
}

// Covers all six take and six drop buttons for both the pause and the continue; a further item
// button has to join this list to follow them.
void pauseScript::setItemButtonsActive(bool on) {
    for (GameObject* b :
         {Take, Take1, Take2, Take3, Take4, Take5, Drop, Drop1, Drop2, Drop3, Drop4, Drop5})
        activate(b, on);
}

// Can be called again while paused: each switch is set to a fixed state, and the canvas notes
// survive because an already hidden canvas is skipped.
void pauseScript::PauseOn() {
    activate(PausePhone, true);
    engine().time().timeScale = 0;
    show(ghostPause, false);
    activate(GhostJoistick, false);
    show(pricel, false);
    activate(SitDown, false);
    activate(SitUp, false);
    show(pizza, false);
    activate(sitOff, false);
    show(speed, false);
    show(speedBack, false);
    show(handZan, false);
    show(Exit3, false);
    show(ContinueEnd, false);
    show(glava1, false);
    show(map1, false);
    show(map2, false);
    activate(map, false);
    setItemButtonsActive(false);
    hideCanvas(interf, hidInterf_);
    hideCanvas(captionsCanvas, hidCaptions_);
    start(esc_Cour(), "esc_Cour");
}

// Closes both panels, so it also works from the settings panel. Game time returns to 1 and the
// widgets are turned on whatever they were before the pause; only the two canvases depend on a
// note.
void pauseScript::continues() {
    activate(PausePhone, false);
    engine().time().timeScale = 1;
    show(ghostPause, true);
    activate(GhostJoistick, true);
    show(pricel, true);
    activate(SitDown, true);
    activate(SitUp, true);
    show(pizza, true);
    activate(sitOff, true);
    show(speed, true);
    show(speedBack, true);
    show(handZan, true);
    show(Exit3, true);
    show(ContinueEnd, true);
    show(glava1, true);
    show(map1, true);  // the close-map button stays hidden and the map stays closed
    activate(SettingsPhone, false);
    if (stick) stick->transform().setLocalPosition({1, 0, 0});
    // Every take and drop button comes back, whatever it was before the pause (intended):
    // each button's own image decides whether it shows.
    setItemButtonsActive(true);
    restoreCanvas(interf, hidInterf_);
    restoreCanvas(captionsCanvas, hidCaptions_);
    start(esc_Cour2(), "esc_Cour2");
    // Undoes the false that update sets when "escape" or a removed controller opens the pause.
    if (FPScontroller* c = controller()) c->coursor = true;
}

// Swaps the panels only: timeScale and sitPC stay as they are, so the game remains stopped and
// "escape" still leads to continues.
void pauseScript::Settings() {
    activate(SettingsPhone, true);
    activate(PausePhone, false);
}

void pauseScript::back() {
    activate(SettingsPhone, false);
    activate(PausePhone, true);
}

void pauseScript::Exitin() {
    // The time scale belongs to the engine, not to this component, so the 0 set by the pause is
    // lifted before leaving.
    engine().time().timeScale = 1;
    engine().loadScene("test 1");
    engine().log().debug("Выход");
}

// Started inside PauseOn, so sitPC follows the pause whether a button, "escape" or a removed
// controller opened it.
Sequence pauseScript::esc_Cour() {
    co_await wait(0);
    sitPC = true;
}

// Until the wait ends sitPC still reads true, so update ignores a request to open the pause in
// that same frame.
Sequence pauseScript::esc_Cour2() {
    co_await wait(0);
    sitPC = false;
}

// The figures are timed steps, not measured progress: 0.4 + 2 + 0.3 + 2 + 1.5 + 1.3 gives 7.5 s
// before the overlay closes.
Sequence pauseScript::Fake_loading() {
    co_await wait(0.4f);
    setText(loadNubmers, "95%");
    co_await wait(2.0f);
    setText(loadNubmers, "97%");
    co_await wait(0.3f);
    setText(loadNubmers, "98%");
    co_await wait(2.0f);
    setText(loadNubmers, "98%");  // shown twice (intended): the count lingers at 98
    co_await wait(1.5f);
    setText(loadNubmers, "99%");
    co_await wait(1.3f);
    show(playerAnim, false);
    activate(OverlayLoading, false);
}

}  // namespace nw
