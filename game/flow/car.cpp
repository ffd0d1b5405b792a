/*
 * Counts the parts fitted into the car and plays out the end of a chapter. The trigger events set
 * `end`, `alpha` and `ghost`, and update() acts on them: it fades the icons, calls chapterEnd()
 * when `end` is 3, fades to black on `alpha2`, then starts two sequences that bring the picture
 * back and show the end screen. From there `restart` and `NextLvl` put up the loading screen and
 * run loadSteps(), which ends by loading a scene, while `Exit` loads one directly.
 */
#include "game/flow/car.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/items/podbor.h"

namespace nw {

void car::describe(FieldTable<car>& t) {
    t.field("car1", &car::car1);
    t.field("car2", &car::car2);
    t.field("car3", &car::car3);
    t.field("carCrest1", &car::carCrest1);
    t.field("carCrest2", &car::carCrest2);
    t.field("carCrest3", &car::carCrest3);
    t.field("alpha", &car::alpha);
    t.field("alpha2", &car::alpha2);
    t.field("ghost", &car::ghost);
    t.field("repair", &car::repair);
    t.field("canistra", &car::canistra);
    t.field("electro", &car::electro);
    t.field("carkey", &car::carkey);
    t.field("end", &car::end);
    t.field("PanelEnd", &car::PanelEnd).required();
    t.field("alphabool", &car::alphabool);
    t.field("canvalsEnd", &car::canvalsEnd);
    t.field("player", &car::player).required();
    t.field("cameraEnd", &car::cameraEnd).required();
    t.field("minusAlpha", &car::minusAlpha);
    t.field("anim", &car::anim);
    t.field("DeathText", &car::DeathText).required();
    t.field("numberload", &car::numberload);
    t.field("carEngine", &car::carEngine);
    t.field("loadscene", &car::loadscene);
    t.field("loadscene1", &car::loadscene1);
    t.field("panelEnd1", &car::panelEnd1);
    t.field("disable1", &car::disable1);
    t.field("disable2", &car::disable2);
    t.field("disable3", &car::disable3);
    t.field("disable4", &car::disable4);
    t.field("disable5", &car::disable5);
    t.field("disable6", &car::disable6);
    t.field("disable7", &car::disable7);
    t.field("disable8", &car::disable8);
    t.field("disable9", &car::disable9);
    t.field("disable10", &car::disable10);
    t.field("disable11", &car::disable11);
    t.field("disable12", &car::disable12);
    t.field("disable13", &car::disable13);
    t.field("disable14", &car::disable14);
    t.operation("restart", &car::restart);
    t.operation("NextLvl", &car::NextLvl);
    t.operation("Exit", &car::Exit);
}

void car::onCreate() {
    // Replaces whatever the `repair` field was given, with null if there is no source here; the
    // code that plays through it tests for that, so parts can still be fitted.
    repair = gameObject().getComponent<AudioSource>();
    if (!repair)
        engine().log().warn("car \"" + gameObject().name() +
                            "\": no AudioSource on its object; repairs are silent");
}

void car::setPanelAlpha() {
    const Color c(1, 1, 1, alpha);
    for (Image* img : {car1, car2, car3, carCrest1, carCrest2, carCrest3})
        if (img) img->setColor(c);
}

void car::setEndPanel() {
    if (PanelEnd) PanelEnd->setColor(Color(0, 0, 0, alpha2));
}

// Item must offer `takeDrop` and `drop`. The template is defined in this file, so other files
// cannot instantiate it.
template <class Item>
void car::fit(GameObject* item, Image* crest) {
    Item* part = item ? item->getComponent<Item>() : nullptr;
    if (!part || !part->takeDrop) return;
    item->setActive(false);
    // Keeps a part from counting twice: unless something sets the flag again, the next entry stops
    // at the test above.
    part->takeDrop = false;
    if (part->drop) part->drop->setEnabled(false);
    if (crest) crest->setEnabled(false);
    ++end;
    if (repair) repair->play();
}

// Only what is in the hand at the moment the camera collider enters is fitted: a part
// taken inside the volume waits for the next entry (intended).
void car::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("MainCamera")) return;
    alpha = 1;
    setPanelAlpha();
    // Stops a fade left over from the last exit, which would go on lowering the alpha just set to
    // 1.
    ghost = false;
    fit<podborCanistra>(canistra, carCrest1);
    fit<podborElectro>(electro, carCrest2);
    fit<podborAutokey>(carkey, carCrest3);
}

void car::onTriggerExit(Collider& other) {
    if (other.gameObject().compareTag("MainCamera")) ghost = true;
}

void car::update() {
    const float dt = engine().time().deltaTime;

    // 1-2. The panel fades out once the player has left.
    if (ghost) {
        // Falls by one a second: at 0.25 s a frame it goes 1, 0.75, 0.5, 0.25, 0, and the test
        // below then clears `ghost`.
        alpha -= dt;
        setPanelAlpha();
    }
    if (alpha <= 0) ghost = false;

    // 3. The chapter end: three parts, or the lever of chapter two.
    if (end == kChapterDone) chapterEnd();

    // 4. Fade to black, then the end camera.
    if (alphabool) {
        // chapterEnd() may have set the flag just above, so the fade can begin in the same frame.
        // From 0 it takes about a second.
        alpha2 += dt;
        setEndPanel();
        // The cameras change behind full black. Clearing `alphabool` makes this block run once per
        // fade, and both sequences count their delays from this frame.
        if (alpha2 >= 1) {
            if (player) player->setActive(false);
            if (cameraEnd) cameraEnd->setActive(true);
            alphabool = false;
            start(startEnd(), "startEnd");
            start(startEnd2(), "startEnd2");
        }
    }

    // 5. Fade back; it runs on below 0 for good, which draws as transparent (intended).
    if (minusAlpha) {
        alpha2 -= dt;
        setEndPanel();
    }
}

void car::chapterEnd() {
    if (panelEnd1) panelEnd1->setActive(true);
    for (GameObject* o :
         {disable1, disable2, disable3, disable4, disable5, disable6, disable7, disable8, disable9,
          disable10, disable11, disable12, disable13, disable14})
        if (o) o->setActive(false);
    // `end` must still hold its value here and in the store below: EndLVL opens chapter two only
    // when the stored number is exactly 3.
    if (EventLog* ev = engine().events()) ev->chapterEnded(engine().scene().name(), end);
    engine().settings().setInt("LVLComplite", end);
    engine().settings().saveNow();  // chapter progress is saved at once
    alphabool = true;
    // Reset only after the value has been logged and stored; it makes the test in update() fail on
    // the next frame, so the ending does not start again.
    end = 0;
    engine().log().debug("end");
}

Sequence car::startEnd() {
    // Counted from black, the fade back starts at 2 s and is clear at about 3 s; startEnd2() shows
    // the end screen at 6 s.
    co_await wait(kBlackHold);
    minusAlpha = true;
    if (anim) anim->setEnabled(true);
    if (repair) repair->playOneShot(carEngine);
}

Sequence car::startEnd2() {
    co_await wait(kEndScreenDelay);
    if (DeathText) DeathText->setActive(true);
}

void car::showLoading() {
    if (loadscene1) loadscene1->setActive(true);
    if (loadscene) loadscene->setBool("startanim", true);
}

void car::restart() {
    showLoading();
    start(startload(), "startload");
    if (canvalsEnd) canvalsEnd->setActive(false);
}

void car::NextLvl() {
    showLoading();
    start(startloadNext(), "startloadNext");
    if (canvalsEnd) canvalsEnd->setActive(false);
}

void car::Exit() {
    engine().loadScene("test 1");
}

// Restart loads whatever scene is active, so the same car serves every chapter.
Sequence car::startload() {
    // Not a coroutine itself: the scene's name is read at once, and the Sequence of loadSteps() is
    // handed on.
    return loadSteps(scene().name());
}
Sequence car::startloadNext() {
    return loadSteps("test 3");
}

// The chapter-end variant of the fake loading: 2.5 s in all.
Sequence car::loadSteps(std::string next) {
    // `next` is a by-value parameter, so the coroutine holds its own string across the waits; a
    // reference could dangle by the time it is used.
    co_await wait(0.6f);
    if (numberload) numberload->setText("8%");
    co_await wait(0.5f);
    if (numberload) numberload->setText("45%");
    co_await wait(0.3f);
    if (numberload) numberload->setText("46%");
    co_await wait(0.2f);
    if (numberload) numberload->setText("65%");
    co_await wait(0.4f);
    if (numberload) numberload->setText("74%");
    co_await wait(0.5f);
    if (numberload) numberload->setText("86%");
    engine().loadScene(std::move(next));
}

}  // namespace nw
