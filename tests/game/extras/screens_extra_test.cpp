// The map view (Mapp, PhoneMap), the opening cutscene (catscenes, sleshka, sleshka2), the
// start screen and the level timer.
#include "extras_fixture.h"
#include "game/flow/MapMarker.h"
#include "game/flow/Mapp.h"
#include "game/flow/PhoneMap.h"
#include "game/flow/catscenes.h"
#include "game/flow/sleshka.h"
#include "game/flow/sleshka2.h"
#include "game/flow/startScreen.h"
#include "game/flow/timer.h"
#include "game/player/FPScontroller.h"

namespace nw::extrastest {
namespace {

// ---------------------------------------------------------------------------------------
// Mapp: the map view and camera (authored inactive), the open button (shown) and the close
// button (hidden), each a real on-screen button bound to the operation.

class MapView : public ::testing::Test {
  protected:
    void SetUp() override {
        auto button = [](const std::string& id, bool shown, const char* op) {
            return object(
                id,
                json::array({{{"type", "RectTransform"}, {"sizeDelta", {120, 120}}},
                             image(shown),
                             {{"type", "Button"},
                              {"onClick", json::array({std::string("#mapp:Mapp.") + op})}}}),
                {0, 0, 0}, "canvas");
        };
        json objs = json::array({object("canvas", json::array({{{"type", "Canvas"}}})),
                                 button("open", true, "mapOn"), button("close", false, "mapOn2"),
                                 object("map", json::array(), {}, "", false),
                                 object("mapCam", json::array(), {}, "", false),
                                 object("mapp", json::array({{{"type", "Mapp"},
                                                              {"map1", "#map"},
                                                              {"cammap", "#mapCam"},
                                                              {"mapIcon1", "#open:Image"},
                                                              {"mapIcon2", "#close:Image"}}}))});
        ASSERT_TRUE(L.load(objs));
        L.frame();
        m = &L.get<Mapp>("mapp");
    }
    bool isOpen() {
        const bool open = L.obj("map").activeSelf();
        EXPECT_EQ(L.obj("mapCam").activeSelf(), open);
        EXPECT_EQ(L.get<Image>("open").enabled(), !open);
        EXPECT_EQ(L.get<Image>("close").enabled(), open);
        return open;
    }
    // A tap on an on-screen button: press in one frame, release in the next.
    void tap(const char* id) {
        auto c = L.e.system<UiSystem>()->buttonCentre(id);
        ASSERT_TRUE(c.has_value()) << id;
        const vec2 at = *c;
        L.frame({}, [at](Input& in) {
            in.mouseMove(at);
            in.mouseButton(0, true);
        });
        L.frame({}, [](Input& in) { in.mouseButton(0, false); });
    }
    // "tab", "m", "both" (tab and m in one frame) or a button tap.
    void act(const std::string& how, const char* button) {
        if (how == "tab")
            L.frame({"tab"});
        else if (how == "m")
            L.frame({"m"});
        else if (how == "both")
            L.frame({"tab", "m"});
        else
            tap(button);
        L.frame();
    }

    Level L;
    Mapp* m = nullptr;
};

TEST_F(MapView, OpensAndClosesByAnyMixOfKeysAndButtons) {
    const char* ways[] = {"tab", "m", "button", "both"};
    for (const char* opener : ways)
        for (const char* closer : ways) {
            SCOPED_TRACE(std::string(opener) + " then " + closer);
            ASSERT_FALSE(isOpen());
            act(opener, "open");
            EXPECT_TRUE(isOpen());
            EXPECT_TRUE(m->sitPC);
            act(closer, "close");
            EXPECT_FALSE(isOpen());
            EXPECT_FALSE(m->sitPC);
        }
    EXPECT_EQ(L.e.time().timeScale, 1.0f);  // the map never stops the game
}

TEST_F(MapView, HoldingTheKeyOpensOnce) {
    L.hold("tab");
    for (int i = 0; i < 30; ++i) L.frame();
    EXPECT_TRUE(isOpen());
    L.release("tab");
    L.frame();
    L.frame({"tab"});
    EXPECT_FALSE(isOpen());
}

TEST_F(MapView, AfterSomethingElseHidTheMapTheNextPressCloses) {
    L.frame({"tab"});
    L.frame();
    ASSERT_TRUE(isOpen());
    // What the pause does: the map objects off, the buttons hidden, without mapOn2.
    L.obj("map").setActive(false);
    L.obj("mapCam").setActive(false);
    L.get<Image>("open").setEnabled(false);
    L.get<Image>("close").setEnabled(false);
    L.frame();
    EXPECT_TRUE(m->sitPC);

    L.frame({"m"});
    L.frame();
    EXPECT_FALSE(isOpen());  // the close action ran: the open button is back
    L.frame({"m"});
    L.frame();
    EXPECT_TRUE(isOpen());
}

// ---------------------------------------------------------------------------------------
// PhoneMap: the phone's controller, its two buttons and the player.

TEST(PhoneMap, RaisesAndLowersThePhoneAndTellsThePlayer) {
    Level L;
    json objs = json::array(
        {object("canvas", json::array({{{"type", "Canvas"}}})),
         object("show", json::array({image(true)}), {}, "canvas"),
         object("hide", json::array({image(false)}), {}, "canvas"),
         object("player", json::array({{{"type", "FPScontroller"}}})),
         object("phone", json::array({{{"type", "Animator"}, {"controller", "asset:anim/phoneMap"}},
                                      {{"type", "PhoneMap"},
                                       {"MapAnim", "#phone:Animator"},
                                       {"thisMapOn", "#show:Image"},
                                       {"MapOffing", "#hide:Image"},
                                       {"player", "#player"}}}))});
    ASSERT_TRUE(L.load(objs));
    L.frame();
    auto& phone = L.get<PhoneMap>("phone");
    auto& anim = L.get<Animator>("phone");
    auto& fps = L.get<FPScontroller>("player");

    phone.MapOn();
    EXPECT_TRUE(anim.getBool("MapBool"));
    EXPECT_TRUE(L.get<Image>("hide").enabled());
    EXPECT_FALSE(L.get<Image>("show").enabled());
    EXPECT_EQ(fps.mapActiv, 1.0f);
    L.seconds(0.5f);
    EXPECT_EQ(anim.currentState(), "raised");

    phone.MapOff();
    EXPECT_FALSE(anim.getBool("MapBool"));
    EXPECT_FALSE(L.get<Image>("hide").enabled());
    EXPECT_TRUE(L.get<Image>("show").enabled());
    EXPECT_EQ(fps.mapActiv, 2.0f);
    L.seconds(0.5f);
    EXPECT_EQ(anim.currentState(), "hidden");
}

// The phone's screen marks the player: on a board tipped and scaled as the phone's is, the
// marker stands at the player's x and z from the map's middle point, off the face as authored.
TEST(MapMarker, StandsWhereThePlayerIsInTheBoardsPlane) {
    Level L;
    json board = object("board", json::array(), {0, 0.01f, -0.01f});
    board["rotation"] = {-30, 0, 0};
    board["scale"] = {0.001, 0.001, 0.001};
    json you = object(
        "you",
        json::array({{{"type", "MapMarker"}, {"follow", "#player"}, {"origin", {10, 0, -20}}}}),
        {0, 0, -0.3f}, "board");
    ASSERT_TRUE(L.load(json::array({object("player", json::array(), {4, 1, 6}), board, you})));
    L.frame();
    const auto at = [&] { return L.obj("you").transform().localPosition(); };
    EXPECT_NEAR(glm::distance(at(), vec3(-6, 26, -0.3f)), 0.0f, 1e-4f);
    L.obj("player").transform().setPosition({12, 3, -25});
    L.frame();
    EXPECT_NEAR(glm::distance(at(), vec3(2, -5, -0.3f)), 0.0f, 1e-4f);
}

// ---------------------------------------------------------------------------------------
// catscenes and sleshka together, as a chapter opening authors them: the set-up, the bars,
// the interface canvas (disabled) and the player (inactive, with a timer that only counts
// once the player exists), a figure facing the bus and then the player.

class Opening : public ::testing::Test {
  protected:
    void SetUp() override {
        json canvas = object("interface", json::array({{{"type", "Canvas"}, {"enabled", false}}}));
        json objs = json::array(
            {object("setup"), object("bars"), canvas,
             object("player", json::array({{{"type", "timer"}}}), {10, 3, 0}, "", false),
             object("bus", json::array(), {0, 5, 10}),
             object("opening", json::array({{{"type", "catscenes"},
                                             {"startPlay", "#setup"},
                                             {"player", "#player"},
                                             {"interf", "#interface:Canvas"},
                                             {"poloski", "#bars"}}})),
             object("figure",
                    json::array(
                        {{{"type", "sleshka"}, {"target", "#player"}, {"targetBus", "#bus"}}}))});
        ASSERT_TRUE(L.load(objs));
        L.frame();
    }
    // Whether each of the four changes of the cutscene's end has happened.
    int changesDone() {
        return !L.obj("setup").activeSelf() + L.obj("player").activeSelf() +
               !L.obj("bars").activeSelf() + L.get<Canvas>("interface").enabled();
    }
    float yaw() { return L.obj("figure").transform().eulerAngles().y; }
    float pitch() { return L.obj("figure").transform().eulerAngles().x; }

    Level L;
};

TEST_F(Opening, HandsOverToThePlayerAt17SecondsInOneFrame) {
    EXPECT_NEAR(yaw(), 0.0f, 0.01f);  // facing the bus, level: no tilt toward its height
    EXPECT_NEAR(pitch(), 0.0f, 0.01f);
    L.seconds(16.9f);
    EXPECT_EQ(changesDone(), 0);
    EXPECT_FALSE(L.get<sleshka>("figure").busscene);
    EXPECT_EQ(L.get<timer>("player").second, 0);  // nothing on the player runs yet

    // The first frame with any change has all four, and the figure turns at that moment.
    int frames = 0;
    while (changesDone() == 0 && frames < 60) {
        L.frame();
        ++frames;
    }
    EXPECT_EQ(changesDone(), 4);
    EXPECT_NEAR(L.e.time().time, catscenes::kLength, 1.5 * L.dt);
    EXPECT_TRUE(L.get<sleshka>("figure").busscene);
    L.frame();
    EXPECT_NEAR(yaw(), 90.0f, 0.01f);  // now toward the player at +x, still level
    EXPECT_NEAR(pitch(), 0.0f, 0.01f);
    L.seconds(1.1f);
    EXPECT_EQ(L.get<timer>("player").second, 1);
}

TEST_F(Opening, APausedGameHoldsTheCutscene) {
    L.seconds(10);
    L.e.time().timeScale = 0;
    L.seconds(20);
    EXPECT_EQ(changesDone(), 0);
    L.e.time().timeScale = 1;
    L.seconds(7.1f);
    EXPECT_EQ(changesDone(), 4);
}

TEST(sleshka2, FacesItsTargetTiltingToo) {
    Level L;
    ASSERT_TRUE(L.load(
        json::array({object("target", json::array(), {0, 11, 10}),
                     object("figure", json::array({{{"type", "sleshka2"}, {"target", "#target"}}}),
                            {0, 1, 0})})));
    L.frame();
    const vec3 e = L.obj("figure").transform().eulerAngles();
    EXPECT_NEAR(e.x, 315.0f, 0.01f);  // 45 degrees up
    EXPECT_NEAR(e.y, 0.0f, 0.01f);
    L.obj("target").transform().setPosition({-10, 1, 0});
    L.frame();
    EXPECT_NEAR(L.obj("figure").transform().eulerAngles().y, 270.0f, 0.01f);
}

// ---------------------------------------------------------------------------------------
// startScreen

class StartScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(L.load(json::array(
            {object("rules"),
             object("ctl", json::array({{{"type", "startScreen"}, {"startscreen", "#rules"}}}))})));
        L.frame();
        s = &L.get<startScreen>("ctl");
    }
    Level L;
    startScreen* s = nullptr;
};

TEST_F(StartScreen, ReturnEOrEscapeDismissItTheFrameAfter) {
    for (const char* key : {"return", "e", "escape"}) {
        SCOPED_TRACE(key);
        L.obj("rules").setActive(true);
        s->screenoff = 0;
        L.frame({key});
        EXPECT_EQ(s->screenoff, 1.0f);
        EXPECT_TRUE(L.obj("rules").activeSelf());
        L.frame();
        EXPECT_FALSE(L.obj("rules").activeSelf());
    }
}

TEST_F(StartScreen, OtherKeysLeaveItAndTheButtonDismissesIt) {
    L.frame({"w"});
    L.frame({"tab"});
    L.frame();
    EXPECT_TRUE(L.obj("rules").activeSelf());
    (*L.e.registry().find("startScreen")->operation("skip"))(*s);
    L.frame();
    EXPECT_FALSE(L.obj("rules").activeSelf());
    L.frame({"e"});  // later presses change nothing
    EXPECT_EQ(s->screenoff, 1.0f);
}

// The menu's intro: shown when the run starts at the menu, not when the player comes back.
TEST(StartScreenFirstVisit, ShowsOnlyOnTheFirstLoadOfItsSceneInARun) {
    for (bool firstVisitOnly : {false, true}) {
        SCOPED_TRACE(firstVisitOnly);
        Level L;
        const json objects = json::array(
            {object("rules"), object("ctl", json::array({{{"type", "startScreen"},
                                                          {"startscreen", "#rules"},
                                                          {"firstVisitOnly", firstVisitOnly}}}))});
        ASSERT_TRUE(L.load(objects));
        L.frame();
        EXPECT_TRUE(L.obj("rules").activeSelf()) << "the first visit shows it";
        L.frame({"return"});
        L.frame();
        ASSERT_FALSE(L.obj("rules").activeSelf());
        ASSERT_TRUE(L.load(objects));  // back again, as from a chapter
        EXPECT_EQ(L.obj("rules").activeSelf(), !firstVisitOnly) << "before the first frame";
        EXPECT_EQ(L.get<startScreen>("ctl").screenoff, firstVisitOnly ? 1.0f : 0.0f);
    }
}

// ---------------------------------------------------------------------------------------
// timer

TEST(timer, CountsSecondsAndCarriesWholeMinutes) {
    Level L;
    L.dt = 0.05f;
    ASSERT_TRUE(L.load(json::array({object("clock", json::array({{{"type", "timer"}}}))})));
    auto& t = L.get<timer>("clock");
    int sixtyShown = 0;
    for (int i = 0; i < static_cast<int>(125.5f / L.dt); ++i) {
        L.frame();
        if (t.second == 60) {
            ++sixtyShown;
            L.frame();  // the next per-frame update carries the minute
            EXPECT_EQ(t.second, 0);
            ++i;
        }
        ASSERT_LE(t.second, 60);
    }
    EXPECT_EQ(sixtyShown, 2);
    EXPECT_EQ(t.minutes, 2);
    EXPECT_EQ(t.second, 5);

    L.e.time().timeScale = 0;
    L.seconds(10);
    EXPECT_EQ(t.second, 5);
}

}  // namespace
}  // namespace nw::extrastest
