// The drawer, edge-zone and phone prefabs, placed in a level the way their notes say.
#include "engine/render/render.h"
#include "extras_fixture.h"
#include "game/flow/PhoneMap.h"
#include "game/player/FPScontroller.h"
#include "game/world/comod.h"
#include "game/world/exitToZone.h"

namespace nw::extrastest {
namespace {

// Places the drawer, zone_notice and phone_map prefabs in small JSON scenes and checks that each
// works once its overrides are linked to scene objects. Each test loads its scene, runs one frame
// before reading components, then moves a probe or calls an operation and lets frames pass before
// checking the result. Override keys are paths inside the prefab: "drawer" reaches a child, while
// "" reaches the root.
class Prefabs : public ::testing::Test {
  protected:
    // Level installs no render system itself; L is already built when this body runs, so the
    // system is in place before any scene loads.
    Prefabs() { installRender(L.e); }
    // `shown` only sets whether the Image starts enabled; the Button and its handler are there
    // either way.
    static json button(const std::string& id, bool shown, const std::string& handler) {
        return object(id,
                      json::array({{{"type", "RectTransform"}, {"sizeDelta", {120, 120}}},
                                   image(shown),
                                   {{"type", "Button"}, {"onClick", json::array({handler})}}}),
                      {}, "canvas");
    }
    Level L;
};

TEST_F(Prefabs, ADrawerInAChestOpensWhenTheViewIsInFront) {
    json chest = {
        {"id", "chest1"},
        {"prefab", "drawer"},
        {"position", {0, 0, 5}},
        {"overrides",
         {{"drawer",
           {{"comod", {{"opencomod", "#open:Image"}, {"closecomod", "#close:Image"}}}}}}}};
    json objs = json::array({object("canvas", json::array({{{"type", "Canvas"}}})),
                             button("open", false, "#chest1/drawer:comod.onClick"),
                             button("close", false, "#chest1/drawer:comod.onClick2"), chest,
                             object("cup", json::array(), {0, 0.05f, 0}, "chest1/drawer"),
                             probe("cam", "MainCamera", {0, 1.6f, 20})});
    ASSERT_TRUE(L.load(objs));
    L.frame();
    auto& drawer = L.get<comod>("chest1/drawer");
    // The overrides leave `comods` out, so this link to the placed root has to come about without
    // the scene's help.
    EXPECT_EQ(drawer.comods, &L.obj("chest1"));

    L.moveTo("cam", {0, 1.6f, 3.8f});  // standing in front of it
    ASSERT_TRUE(L.get<Image>("open").enabled());
    (*L.e.registry().find("comod")->operation("onClick"))(drawer);
    // 30 frames at 1/60 s, longer than the 0.3 s slide, so the drawer has come to rest.
    L.seconds(0.5f);
    EXPECT_EQ(drawer.open, comod::kOpen);
    // The cup rides along as the drawer's child: 1.5 units a second for 0.3 s is 0.45, from z 5 to
    // about 4.55. The tolerance covers about two frames of 0.025 each.
    EXPECT_NEAR(L.obj("cup").transform().position().z, 5 - 0.45f, 0.06f);  // out toward the view
}

TEST_F(Prefabs, AnEdgeZoneShowsTheNoticeToThePlayersBody) {
    json objs = json::array(
        {object("canvas", json::array({{{"type", "Canvas"}}})),
         object("notice", json::array({{{"type", "Text"}, {"text", "zone"}}}), {}, "canvas"),
         {{"id", "edge"},
          {"prefab", "zone_notice"},
          {"position", {10, 0, 0}},
          {"overrides", {{"", {{"exitToZone", {{"exitText", "#notice:Text"}}}}}}}},
         probe("body", "Player", {0, 1, 0})});
    ASSERT_TRUE(L.load(objs));
    L.frame();
    L.moveTo("body", {10, 1, 0});
    // Exact, because the fade starts only on leaving; the frames inside moveTo take nothing off.
    EXPECT_EQ(L.get<exitToZone>("edge").a, 1.0f);
    EXPECT_EQ(L.get<Text>("notice").color().a, 1.0f);
}

TEST_F(Prefabs, ThePhoneUnderTheCameraRisesIntoView) {
    json objs = json::array({object("canvas", json::array({{{"type", "Canvas"}}})),
                             button("show", true, "#phone1:PhoneMap.MapOn"),
                             button("hide", false, "#phone1:PhoneMap.MapOff"),
                             object("player", json::array({{{"type", "FPScontroller"}}})),
                             object("camera", json::array(), {0, 2.7f, 0}, "player"),
                             {{"id", "phone1"},
                              {"prefab", "phone_map"},
                              {"parent", "#camera"},
                              {"overrides",
                               {{"",
                                 {{"PhoneMap",
                                   {{"thisMapOn", "#show:Image"},
                                    {"MapOffing", "#hide:Image"},
                                    {"player", "#player"}}}}}}}}});
    ASSERT_TRUE(L.load(objs));
    L.frame();
    // Local to the camera, so its height of 2.7 plays no part, and read from the prefab's pose
    // rather than fixed here.
    const float lowered = L.obj("phone1").transform().localPosition().y;
    L.get<PhoneMap>("phone1").MapOn();
    L.seconds(0.5f);
    // The tight tolerance needs the raise to have finished within the half second.
    EXPECT_NEAR(L.obj("phone1").transform().localPosition().y, lowered + 0.35f, 1e-3f);
    EXPECT_EQ(L.get<FPScontroller>("player").mapActiv, 1.0f);
    L.get<PhoneMap>("phone1").MapOff();
    L.seconds(0.5f);
    EXPECT_NEAR(L.obj("phone1").transform().localPosition().y, lowered, 1e-3f);
}

}  // namespace
}  // namespace nw::extrastest
