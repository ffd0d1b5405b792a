/*
 * Runs the main menu: it sets the captions for the engine's language on creation and answers the
 * buttons through its operations. `StartPlay` and `Back` show and hide one panel, `exit` opens a
 * question that `yes` and `no` answer, and `play` and `play2` raise the loading screen and start a
 * sequence that loads a chapter once its waits are over.
 */
#include "game/flow/menu.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "game/flow/texts.h"

namespace nw {

namespace {
void setCaption(Text* t, std::string_view s) {
    if (t) t->setText(s);
}
}  // namespace

void menu::describe(FieldTable<menu>& t) {
    t.field("startgame", &menu::startgame).required();
    t.field("setting", &menu::setting).required();
    t.field("Exit", &menu::Exit).required();
    t.field("loading", &menu::loading).required();
    t.field("numberload", &menu::numberload).required();
    t.field("yes_no", &menu::yes_no).required();
    t.field("tochno", &menu::tochno).required();
    t.field("yest", &menu::yest).required();
    // `not` is an operator token in C++, so the member needs the underscore while the field keeps
    // the plain name.
    t.field("not", &menu::not_).required();
    t.field("StartLVL", &menu::StartLVL).required();
    t.field("loadscene1", &menu::loadscene1).required();
    t.operation("StartPlay", &menu::StartPlay);
    t.operation("Back", &menu::Back);
    t.operation("play", &menu::play);
    t.operation("play2", &menu::play2);
    t.operation("exit", &menu::exit);
    t.operation("yes", &menu::yes);
    t.operation("no", &menu::no);
}

void menu::onCreate() {
    // No English first step here: a language outside the list keeps the authored captions.
    forEachMatchingTextSet(engine().language(), [&](TextSet s) { applyTexts(menuTexts(s)); });
}

void menu::update() {
    if (!engine().input().getKeyDown("escape")) return;
    // Without a UI system the key does nothing.
    if (auto* ui = engine().system<UiSystem>()) ui->cancel();
}

void menu::applyTexts(const MenuTexts& t) {
    setCaption(startgame, t.startgame);
    setCaption(setting, t.setting);
    setCaption(Exit, t.Exit);
    setCaption(loading, t.loading);
    setCaption(yest, t.yest);
    setCaption(not_, t.no);
    setCaption(tochno, t.tochno);
}

void menu::StartPlay() {
    if (StartLVL) StartLVL->setActive(true);
}

void menu::Back() {
    if (StartLVL) StartLVL->setActive(false);
}

void menu::play() {
    engine().log().debug("start");
    if (loadscene1) loadscene1->setActive(true);
    start(startload(), "startload");
}

void menu::play2() {
    engine().log().debug("start");
    if (loadscene1) loadscene1->setActive(true);
    start(startload2(), "startload2");
}

void menu::exit() {
    // Only asks; quitting is left to yes().
    if (yes_no) yes_no->setActive(true);
}

void menu::yes() {
    engine().quit();
}

void menu::no() {
    if (yes_no) yes_no->setActive(false);
}

Sequence menu::startload() {
    return fakeLoading(kChapterOne);
}
Sequence menu::startload2() {
    return fakeLoading(kChapterTwo);
}

// Only the pointer is kept across the waits, so `scene` must point to text that outlives them, as
// a string literal does. The waits add up to 0.6 + 0.5 + 0.3 + 0.2 + 0.4 + 0.5 + 0.3 = 2.8 s.
Sequence menu::fakeLoading(const char* scene) {
    co_await wait(0.6f);  // the percent text keeps its authored value meanwhile
    setCaption(numberload, "8%");
    co_await wait(0.5f);
    setCaption(numberload, "45%");
    co_await wait(0.3f);
    setCaption(numberload, "46%");
    co_await wait(0.2f);
    setCaption(numberload, "65%");
    co_await wait(0.4f);
    setCaption(numberload, "71%");
    co_await wait(0.5f);
    setCaption(numberload, "83%");
    co_await wait(0.3f);
    engine().loadScene(scene);
}

}  // namespace nw
