// The car repair and the chapter end (car), and the chapter-two button of the menu (EndLVL).
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/flow/EndLVL.h"
#include "game/flow/car.h"
#include "game/flow/register.h"
#include "game/items/podbor.h"
#include "game/items/register.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
// Length in seconds of each step the tests run. The fade test counts its results in these steps,
// so its expected numbers follow this value.
constexpr float kDt = 1.0f / 60.0f;

// A content folder of its own: the real sounds and animations, and an index whose scenes
// are tiny, so the loads at the chapter end land somewhere known. Also a data folder.
struct Folders {
    // The engine reads scenes and assets from content and keeps its settings under data. Both sit
    // inside root, so removing root clears everything a test made.
    fs::path root, content, data;
    Folders() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's own name go into the path, so tests running in parallel
        // processes do not share a folder.
        root = fs::temp_directory_path() /
               (std::string("nw_chapter_end_") + std::to_string(::getpid()) + "_" +
                info->test_suite_name() + "_" + info->name());
        // Process ids come round again, so a folder left by a run that never reached its
        // destructor could carry old settings into this one.
        fs::remove_all(root);
        content = root / "content";
        data = root / "data";
        fs::create_directories(content / "scenes");
        fs::create_directories(data);
        // The level names real clips and animation controllers, so their folders are linked
        // instead of copied. A subfolder that the source tree lacks is skipped. Removing root
        // later deletes the links and leaves the real content alone.
        for (const char* sub : {"sounds", "anim", "ui", "materials", "textures"})
            if (fs::exists(fs::path(NW_SOURCE_DIR) / "content" / sub))
                fs::create_directory_symlink(fs::path(NW_SOURCE_DIR) / "content" / sub,
                                             content / sub);
        // The index already names level.json, which is not written here: CarLevel writes it just
        // before loading "test 2". The other two scenes hold one object each, enough to tell by
        // name where a load landed.
        write("scenes/index.json",
              R"({"test 1": "menu.json", "test 2": "level.json", "test 3": "two.json"})");
        write("scenes/menu.json", R"({"objects": [{"id": "menu"}]})");
        write("scenes/two.json", R"({"objects": [{"id": "two"}]})");
    }
    ~Folders() {
        // The error code overload reports a failure without throwing, which matters because an
        // exception leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The path is relative to the content folder. The stream is a temporary, so the file is
    // flushed and closed by the end of the statement and can be read at once.
    void write(const std::string& rel, const std::string& text) const {
        std::ofstream(content / rel) << text;
    }
};

// The car with its panel, the end screen and loading screen, the player and its camera
// collider, the three parts (inactive holders: the test puts the items in the hand), the
// end camera and two objects that the chapter end switches off.
const char* kLevel = R"({"objects": [
  {"id": "canvas", "components": [{"type": "Canvas"}]},
  {"id": "i1", "parent": "#canvas", "components": [{"type": "Image", "color": [1, 1, 1, 0]}]},
  {"id": "i2", "parent": "#canvas", "components": [{"type": "Image", "color": [1, 1, 1, 0]}]},
  {"id": "i3", "parent": "#canvas", "components": [{"type": "Image", "color": [1, 1, 1, 0]}]},
  {"id": "x1", "parent": "#canvas", "components": [{"type": "Image", "color": [1, 1, 1, 0]}]},
  {"id": "x2", "parent": "#canvas", "components": [{"type": "Image", "color": [1, 1, 1, 0]}]},
  {"id": "x3", "parent": "#canvas", "components": [{"type": "Image", "color": [1, 1, 1, 0]}]},
  {"id": "drop", "parent": "#canvas", "components": [{"type": "Image"}]},
  {"id": "black", "parent": "#canvas", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]},
  {"id": "endCanvas", "components": [{"type": "Canvas"}]},
  {"id": "endScreen", "parent": "#endCanvas", "active": false},
  {"id": "panelEnd1", "active": false},
  {"id": "loading", "active": false,
   "components": [{"type": "Canvas"}, {"type": "Animator", "controller": "asset:anim/loading"}]},
  {"id": "percent", "parent": "#loading", "components": [{"type": "Text"}]},
  {"id": "player", "tag": "Player"},
  {"id": "cam", "tag": "MainCamera", "parent": "#player", "position": [0, 1.5, 30],
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]},
  {"id": "body", "tag": "Player", "position": [0, 1.5, -30],
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]},
  {"id": "endCam", "active": false},
  {"id": "hud"},
  {"id": "monster"},
  {"id": "canistra", "active": false},
  {"id": "electro", "active": false},
  {"id": "carkey", "active": false},
  {"id": "car", "position": [0, 0, 0],
   "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [4, 3, 6], "center": [0, 1.5, 0]},
     {"type": "AudioSource", "clip": "asset:clip/carRepair"},
     {"type": "Animator", "controller": "asset:anim/carStart", "enabled": false},
     {"type": "car", "car1": "#i1:Image", "car2": "#i2:Image", "car3": "#i3:Image",
      "carCrest1": "#x1:Image", "carCrest2": "#x2:Image", "carCrest3": "#x3:Image",
      "canistra": "#canistra", "electro": "#electro", "carkey": "#carkey",
      "PanelEnd": "#black:Image", "canvalsEnd": "#endCanvas", "player": "#player",
      "cameraEnd": "#endCam", "anim": "#car:Animator", "DeathText": "#endScreen",
      "numberload": "#percent:Text", "carEngine": "asset:clip/engineStart",
      "loadscene": "#loading:Animator", "loadscene1": "#loading", "panelEnd1": "#panelEnd1",
      "disable1": "#hud", "disable3": "#monster"}]}
]})";

class CarLevel {
  public:
    // Builds an engine on the given folders and loads the car level. A constructor cannot use
    // ASSERT, so a failed load is recorded in `loaded` and the pointers stay null; that is why
    // each test checks `loaded` before anything else. The folders must outlive this object.
    explicit CarLevel(const Folders& f) {
        EngineConfig c;
        c.contentDir = f.content;
        c.dataDir = f.data;
        c.headless = true;
        e = std::make_unique<Engine>(c);
        e->log().quiet = true;
        e->renderEnabled = false;
        // Components in the scene text are given by type name, so the systems and the game's own
        // types are put in place before the level is loaded.
        installPhysics(*e);
        installUi(*e);
        installAudio(*e, true);
        installAnimation(*e);
        registerItemComponents(e->registry());
        registerChapterEndComponents(e->registry());
        std::string err;
        EXPECT_TRUE(e->loadSceneIndex(err)) << err;
        f.write("scenes/level.json", kLevel);
        loaded = e->loadSceneNow("test 2", err);
        EXPECT_TRUE(loaded) << err;
        if (!loaded) return;
        car_ = obj("car").getComponent<car>();
        dropImage = obj("drop").getComponent<Image>();
        // The level text gives these three holders no components. The items are added after the
        // load, and the pointers let a test put a part in the hand by setting takeDrop, without
        // playing through a pickup.
        can = &addItem<podborCanistra>("canistra");
        ele = &addItem<podborElectro>("electro");
        key = &addItem<podborAutokey>("carkey");
    }
    template <class T>
    T& addItem(const char* id) {
        // All three items share one drop image, so fitting any of them can be seen by that image
        // being switched off.
        T& item = obj(id).addComponent<T>();
        item.drop = dropImage;
        return item;
    }
    // The id must exist in the scene that is current now; the result is dereferenced unchecked.
    // Once another scene has loaded, the level's ids no longer apply.
    GameObject& obj(const char* id) { return *e->scene().findById(id); }
    Image& image(const char* id) { return *obj(id).getComponent<Image>(); }
    void frame() {
        e->input().beginFrame();
        e->frame(kDt);
    }
    // Runs a number of frames, not a stretch of game time, so it also works while the time scale
    // is 0. Adding 0.5 rounds to the nearest count: 0.45 s gives 27 frames, where plain truncation
    // could lose one to float error.
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5f); ++i) frame();
    }
    // The three frames give the physics time to notice the move and the car time to react. The
    // fade test relies on the number being exactly three.
    void moveTo(const char* id, vec3 p) {
        obj(id).transform().setPosition(p);
        for (int i = 0; i < 3; ++i) frame();
    }
    // The car's trigger box reaches 3 units either way along z, so z = 0 is well inside it and z =
    // 30, where the camera also starts, is well outside.
    void arrive() { moveTo("cam", {0, 1.5, 0}); }
    void leave() { moveTo("cam", {0, 1.5, 30}); }

    std::unique_ptr<Engine> e;
    bool loaded = false;
    car* car_ = nullptr;
    Image* dropImage = nullptr;
    podborCanistra* can = nullptr;
    podborElectro* ele = nullptr;
    podborAutokey* key = nullptr;
};

// ---------------------------------------------------------------------------------------
// Arriving at the car.

TEST(car, ArrivingShowsThePanelAndFitsOnlyWhatIsInTheHand) {
    Folders f;
    CarLevel lv(f);
    ASSERT_TRUE(lv.loaded);

    lv.arrive();  // nothing in the hand
    EXPECT_EQ(lv.car_->alpha, 1);
    // The images start with alpha 0 in the level text, so full white on all six shows that
    // entering reveals the panel even when there is nothing to fit.
    for (const char* id : {"i1", "i2", "i3", "x1", "x2", "x3"})
        EXPECT_EQ(lv.image(id).color(), Color(1, 1, 1, 1)) << id;
    EXPECT_EQ(lv.car_->end, 0);
    lv.leave();

    lv.key->takeDrop = true;
    lv.arrive();
    EXPECT_EQ(lv.car_->end, 1);
    EXPECT_FALSE(lv.key->takeDrop);
    EXPECT_FALSE(lv.obj("carkey").activeSelf());
    EXPECT_FALSE(lv.dropImage->enabled());
    // The key goes with the third crest and the canister with the first; a fitted part hides its
    // own crest and leaves the others showing.
    EXPECT_FALSE(lv.image("x3").enabled());
    EXPECT_TRUE(lv.image("x1").enabled());
    EXPECT_TRUE(lv.image("x2").enabled());
    EXPECT_TRUE(lv.obj("car").getComponent<AudioSource>()->isPlaying());

    // Taken into the hand while inside: fitted only at the next entry.
    lv.can->takeDrop = true;
    // Thirty frames inside the trigger with a part in the hand leave the count at 1, so the
    // fitting hangs on entering and not on staying.
    lv.seconds(0.5f);
    EXPECT_EQ(lv.car_->end, 1);
    lv.leave();
    lv.arrive();
    EXPECT_EQ(lv.car_->end, 2);
    EXPECT_FALSE(lv.image("x1").enabled());
}

TEST(car, OnlyTheCameraColliderCounts) {
    Folders f;
    CarLevel lv(f);
    ASSERT_TRUE(lv.loaded);
    lv.ele->takeDrop = true;
    // This object carries the same trigger sphere as the camera but the tag Player instead of
    // MainCamera, and is moved to the same spot. The part stays in the hand and the panel stays
    // hidden.
    lv.moveTo("body", {0, 1.5, 0});
    EXPECT_EQ(lv.car_->end, 0);
    EXPECT_EQ(lv.car_->alpha, 0);
    EXPECT_TRUE(lv.ele->takeDrop);
}

TEST(car, ThePanelFadesInOneSecondOfGameTime) {
    Folders f;
    CarLevel lv(f);
    ASSERT_TRUE(lv.loaded);
    lv.arrive();
    lv.leave();  // three frames of fading already
    EXPECT_TRUE(lv.car_->ghost);
    // The fade starts in the first frame after the exit and takes one frame's time off alpha in
    // each, so three frames leave 1 - 3/60 = 0.95.
    EXPECT_NEAR(lv.car_->alpha, 1 - 3 * kDt, 1e-4);

    lv.e->time().timeScale = 0;  // paused: no fade
    lv.seconds(1);
    EXPECT_NEAR(lv.car_->alpha, 1 - 3 * kDt, 1e-4);
    lv.e->time().timeScale = 1;

    lv.seconds(0.45f);
    // 27 more frames after the first three make 30, half of the one-second fade, so alpha is near
    // 0.5.
    EXPECT_NEAR(lv.car_->alpha, 0.5f, 0.02f);
    EXPECT_NEAR(lv.image("i2").color().a, lv.car_->alpha, 1e-6);

    lv.arrive();  // back during the fade: full at once
    EXPECT_EQ(lv.car_->alpha, 1);
    EXPECT_FALSE(lv.car_->ghost);
    lv.leave();
    // With the three frames run by leave() this makes 69, past the 60 that the fade needs. The
    // last step may carry alpha slightly below zero, hence the check for at most zero.
    lv.seconds(1.1f);
    EXPECT_FALSE(lv.car_->ghost);
    EXPECT_LE(lv.car_->alpha, 0);
}

// ---------------------------------------------------------------------------------------
// The chapter end.

TEST(car, ThreePartsEndTheChapterOnTime) {
    Folders f;
    CarLevel lv(f);
    ASSERT_TRUE(lv.loaded);
    lv.can->takeDrop = lv.ele->takeDrop = lv.key->takeDrop = true;
    // All three at once, in table order; the end begins in the frame of the fitting.
    lv.obj("cam").transform().setPosition({0, 1.5, 0});
    // The loop stops in the very frame that stores the progress, so t0 marks the start of the end
    // sequence and the times below can be measured from it. The data folder starts empty, so the
    // key cannot be there earlier.
    for (int i = 0; i < 5 && !lv.e->settings().hasKey("LVLComplite"); ++i) lv.frame();
    const double t0 = lv.e->time().time;

    EXPECT_EQ(lv.car_->end, 0);  // reset by the end
    EXPECT_EQ(lv.e->settings().getInt("LVLComplite"), 3);
    ASSERT_FALSE(lv.e->log().lines().empty());
    EXPECT_EQ(lv.e->log().lines().back(), "end");
    EXPECT_TRUE(lv.obj("panelEnd1").activeSelf());
    EXPECT_FALSE(lv.obj("hud").activeSelf());
    EXPECT_FALSE(lv.obj("monster").activeSelf());
    EXPECT_TRUE(lv.car_->alphabool);

    auto at = [&](double s) {
        while (lv.e->time().time < t0 + s - 1e-6) lv.frame();
    };
    // Each event is checked shortly before and shortly after its moment. Here the switch from the
    // player to the end camera has to fall between 0.95 s and 1.05 s. The times passed to `at`
    // must rise, since it can only run forward.
    at(0.95);
    EXPECT_TRUE(lv.obj("player").activeSelf());
    EXPECT_LT(lv.image("black").color().a, 1);
    at(1.05);
    EXPECT_FALSE(lv.obj("player").activeSelf());
    EXPECT_TRUE(lv.obj("endCam").activeSelf());
    EXPECT_FALSE(lv.car_->alphabool);

    auto* anim = lv.obj("car").getComponent<Animator>();
    auto* repair = lv.obj("car").getComponent<AudioSource>();
    at(2.95);
    EXPECT_FALSE(lv.car_->minusAlpha);
    EXPECT_FALSE(anim->enabled());
    // At about three seconds the black panel begins to clear, the car's animation is switched on
    // and the engine sound starts. That sound is counted as a one-shot, apart from the source's
    // own repair clip.
    at(3.08);
    EXPECT_TRUE(lv.car_->minusAlpha);
    EXPECT_TRUE(anim->enabled());
    EXPECT_EQ(repair->playingOneShots(), 1);  // the engine start

    at(6.95);
    EXPECT_FALSE(lv.obj("endScreen").activeSelf());
    at(7.08);
    EXPECT_TRUE(lv.obj("endScreen").activeSelf());
    // The black panel fades on below zero for good (intended).
    EXPECT_LT(lv.image("black").color().a, 0);
    EXPECT_EQ(lv.e->settings().getInt("LVLComplite"), 3);
}

TEST(car, TheLeverSettingEndToThreeRunsTheSameEnd) {
    Folders f;
    CarLevel lv(f);
    ASSERT_TRUE(lv.loaded);
    // No part is fitted and the trigger is never entered, so the end has to come from the car
    // checking its count each frame.
    lv.car_->end = 3;
    lv.frame();
    EXPECT_EQ(lv.e->settings().getInt("LVLComplite"), 3);
    EXPECT_EQ(lv.car_->end, 0);
    lv.seconds(7.1f);
    EXPECT_TRUE(lv.obj("endScreen").activeSelf());
}

TEST(car, TheStoredProgressSurvivesARestartOfTheGame) {
    Folders f;
    CarLevel lv(f);
    ASSERT_TRUE(lv.loaded);
    // Another setting saved just now: the regular saving waits a while before the next.
    lv.e->settings().setFloat("sens", 4);
    lv.frame();
    lv.car_->end = 3;
    lv.frame();
    // A new game on the same data folder while the first has not ended (as after a crash):
    // the progress is on disk already.
    CarLevel again(f);
    // The second engine has run no frame and fitted nothing, so a 3 here can only come from the
    // data folder that both share.
    EXPECT_EQ(again.e->settings().getInt("LVLComplite"), 3);
}

// The end screen's buttons: the loading steps, then the scene.
TEST(car, NextChapterAndRestartStepTheLoadingText) {
    struct Case {
        void (car::*button)();
        const char* scene;
    };
    for (const Case& c : {Case{&car::NextLvl, "test 3"}, Case{&car::restart, "test 2"}}) {
        SCOPED_TRACE(c.scene);
        // Both rounds run under one test name and so use the same path. The folders are made anew
        // in each round, and the engine, declared after them, is destroyed before they are
        // removed.
        Folders f;
        CarLevel lv(f);
        ASSERT_TRUE(lv.loaded);
        auto* percent = lv.obj("percent").getComponent<Text>();
        (lv.car_->*c.button)();
        EXPECT_TRUE(lv.obj("loading").activeSelf());
        EXPECT_TRUE(lv.obj("loading").getComponent<Animator>()->getBool("startanim"));
        EXPECT_FALSE(lv.obj("endCanvas").activeSelf());
        const double t0 = lv.e->time().time;
        // Seconds after the button press and the text expected then. The samples lie between the
        // changes: the text is still empty at 0.55 and reads 8% by 0.65. They must be in rising
        // order, because the loop only runs time forward.
        const std::pair<double, const char*> steps[] = {{0.55, ""},    {0.65, "8%"},  {1.15, "45%"},
                                                        {1.45, "46%"}, {1.65, "65%"}, {2.05, "74%"},
                                                        {2.45, "74%"}};
        for (const auto& [s, text] : steps) {
            while (lv.e->time().time < t0 + s) lv.frame();
            EXPECT_EQ(percent->text(), text) << "at " << s;
        }
        // The history still holds just the first load at 2.45 s and gains the second by 2.55 s.
        // The percent text belongs to the old scene, so it is read only before that.
        ASSERT_EQ(lv.e->sceneHistory().size(), 1u);
        while (lv.e->time().time < t0 + 2.55) lv.frame();
        ASSERT_EQ(lv.e->sceneHistory().size(), 2u);
        EXPECT_EQ(lv.e->sceneHistory().back().name, c.scene);
    }
}

TEST(car, ExitGoesToTheMenu) {
    Folders f;
    CarLevel lv(f);
    ASSERT_TRUE(lv.loaded);
    lv.car_->Exit();
    // One frame is enough to reach the menu; unlike the other two buttons, this one runs no
    // loading steps first.
    lv.frame();
    EXPECT_EQ(lv.e->scene().name(), "test 1");
}

// ---------------------------------------------------------------------------------------
// The menu's chapter-two button.

// Its locked stand-in shows whenever the button does not.
TEST(EndLVL, ShowsChapterTwoOnlyForAStoredThree) {
    const char* menu = R"({"objects": [
      {"id": "lvl2"}, {"id": "locked"},
      {"id": "ctl", "components": [{"type": "EndLVL", "lvl2": "#lvl2", "lvl2Locked": "#locked"}]}]})";
    struct Case {
        int stored;  // -1: absent
        bool shown;
    };
    // The 4 shows that the button wants exactly three, not three or more.
    for (const Case& c : {Case{-1, false}, Case{0, false}, Case{1, false}, Case{2, false},
                          Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.stored);
        Engine e(EngineConfig{});
        e.log().quiet = true;
        registerChapterEndComponents(e.registry());
        // The setting has to be in place before the load, because the results are checked straight
        // after it with no frame run. For -1 the key is left absent, and the component is then
        // expected to hold 0.
        if (c.stored >= 0) e.settings().setInt("LVLComplite", c.stored);
        std::string err;
        ASSERT_TRUE(e.loadSceneFromJson("test 1", menu, "menu", err)) << err;
        EXPECT_EQ(e.scene().findById("lvl2")->activeSelf(), c.shown);
        EXPECT_EQ(e.scene().findById("locked")->activeSelf(), !c.shown);
        EXPECT_EQ(e.scene().findById("ctl")->getComponent<EndLVL>()->lvlInt,
                  c.stored < 0 ? 0 : c.stored);
    }
}

}  // namespace
}  // namespace nw
