// The drawers (comod) and the zones and notices (exitToZone, Proval_podval, boxdamage).
#include <cmath>

#include "extras_fixture.h"
#include "game/world/Proval_podval.h"
#include "game/world/boxdamage.h"
#include "game/world/comod.h"
#include "game/world/exitToZone.h"

namespace nw::extrastest {
namespace {

// ---------------------------------------------------------------------------------------
// comod: a chest turned 90 degrees (its local z is world +x), one drawer with its volume, a
// cup lying in the drawer with a volume of its own (as an item has), the two buttons, and the
// player's view collider far off.

// What the cup's volume hears of the view.
struct ReachLog : Component {
    int enters = 0, exits = 0;
    void onTriggerEnter(Collider& o) override { enters += o.gameObject().compareTag("MainCamera"); }
    void onTriggerExit(Collider& o) override { exits += o.gameObject().compareTag("MainCamera"); }
};

class Drawer : public ::testing::Test {
  protected:
    void SetUp() override {
        L.e.registry().add<ReachLog>("ReachLog");
        json chest = object("chest", json::array(), {5, 0, 0});
        chest["rotation"] = {0, 90, 0};
        json canvas = object("canvas", json::array({{{"type", "Canvas"}}}));
        json drawer = object("drawer",
                             json::array({triggerBox(2),
                                          {{"type", "comod"},
                                           {"opencomod", "#openBtn:Image"},
                                           {"closecomod", "#closeBtn:Image"},
                                           {"comods", "#chest"}}}),
                             {5, 1, 0});
        json objs = json::array(
            {chest, canvas, object("openBtn", json::array({image(false)}), {}, "canvas"),
             object("closeBtn", json::array({image(false)}), {}, "canvas"), drawer,
             object("cup",
                    json::array({{{"type", "SphereCollider"}, {"isTrigger", true}, {"radius", 1.5}},
                                 {{"type", "ReachLog"}}}),
                    {0, 0.2f, 0}, "drawer"),
             probe("cam", "MainCamera", {0, 1, 30})});
        ASSERT_TRUE(L.load(objs));
        L.frame();
        c = &L.get<comod>("drawer");
        openBtn = &L.get<Image>("openBtn");
        closeBtn = &L.get<Image>("closeBtn");
    }
    void enter() { L.moveTo("cam", {5, 1, 0}); }
    void leave() { L.moveTo("cam", {0, 1, 30}); }
    // Runs frames until the slide ends (at most a second).
    int slideFrames(int endState) {
        int n = 0;
        while (c->open != endState && n < 60) {
            L.frame();
            ++n;
        }
        return n;
    }
    vec3 drawerPos() { return L.obj("drawer").transform().position(); }

    Level L;
    comod* c = nullptr;
    Image* openBtn = nullptr;
    Image* closeBtn = nullptr;
};

TEST_F(Drawer, BecomesAChildOfTheChestKeepingItsPlace) {
    EXPECT_EQ(L.obj("drawer").transform().parent(), &L.obj("chest").transform());
    EXPECT_NEAR(glm::distance(drawerPos(), vec3(5, 1, 0)), 0.0f, 1e-4f);
}

TEST_F(Drawer, NoButtonShowsWhileTheViewIsOutside) {
    for (int state : {comod::kClosed, comod::kOpen}) {
        c->open = state;
        openBtn->setEnabled(true);
        closeBtn->setEnabled(true);
        L.frame();
        EXPECT_FALSE(openBtn->enabled()) << state;
        EXPECT_FALSE(closeBtn->enabled()) << state;
    }
}

TEST_F(Drawer, OpensAndClosesAlongTheChestsZAndEachMoveNeedsANewVisit) {
    enter();
    EXPECT_TRUE(c->openbool);
    EXPECT_TRUE(openBtn->enabled());
    EXPECT_FALSE(closeBtn->enabled());

    const vec3 closedAt = drawerPos();
    const vec3 cupAt = L.obj("cup").transform().position();
    c->onClick();
    const int n = slideFrames(comod::kOpen);
    // 0.3 s of game time, to within a frame.
    EXPECT_NEAR(n * L.dt, comod::kSlideTime, 1.5f * L.dt);
    // Out along the chest's -z (world -x here) by 1.5 units a second, frames included.
    const vec3 moved = drawerPos() - closedAt;
    EXPECT_NEAR(moved.x, -comod::kSlideSpeed * n * L.dt, 2 * comod::kSlideSpeed * L.dt);
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(L.obj("cup").transform().position(), cupAt + moved), 0.0f, 1e-4f);

    // Still inside, but the slide cleared the flag: no close button until the view comes back.
    L.seconds(0.5f);
    EXPECT_FALSE(c->openbool);
    EXPECT_FALSE(openBtn->enabled());
    EXPECT_FALSE(closeBtn->enabled());
    const vec3 openAt = drawerPos();
    EXPECT_NEAR(glm::distance(openAt, closedAt + moved), 0.0f, 1e-5f);  // it stopped

    leave();
    enter();
    EXPECT_TRUE(closeBtn->enabled());
    EXPECT_FALSE(openBtn->enabled());

    c->onClick2();
    const int back = slideFrames(comod::kClosed);
    EXPECT_NEAR(back * L.dt, comod::kSlideTime, 1.5f * L.dt);
    L.seconds(0.5f);
    EXPECT_GT(drawerPos().x, openAt.x);
    EXPECT_NEAR(drawerPos().x, closedAt.x, 2 * comod::kSlideSpeed * L.dt);
    leave();
    enter();
    EXPECT_TRUE(openBtn->enabled());
    EXPECT_FALSE(closeBtn->enabled());
}

// The view stands beside the chest, well inside the cup's volume: the cup is offered only
// once the drawer is open, withdrawn as soon as it starts to close, and once taken out of the
// drawer it keeps its volume whatever the drawer does.
TEST_F(Drawer, WhatLiesInItIsWithinReachOnlyWhileItIsOpen) {
    const auto& cup = L.get<ReachLog>("cup");
    enter();
    L.seconds(0.2f);
    EXPECT_EQ(cup.enters, 0) << "not through the closed front";
    c->onClick();
    L.frame();
    EXPECT_EQ(cup.enters, 0) << "not while it slides out";
    slideFrames(comod::kOpen);
    L.seconds(0.5f);  // the later steps of the slide end too
    EXPECT_EQ(cup.enters, 1);
    EXPECT_EQ(cup.exits, 0);

    c->onClick2();
    L.seconds(0.1f);
    EXPECT_EQ(cup.exits, 1) << "withdrawn as the drawer starts to close";
    slideFrames(comod::kClosed);
    L.seconds(0.5f);
    EXPECT_EQ(cup.enters, 1);

    c->onClick();
    slideFrames(comod::kOpen);
    L.seconds(0.5f);
    EXPECT_EQ(cup.enters, 2);
    L.obj("cup").transform().setParent(nullptr, true);  // taken out
    c->onClick2();
    slideFrames(comod::kClosed);
    L.seconds(0.2f);
    EXPECT_EQ(cup.exits, 1) << "what was taken out stays within reach";
}

TEST_F(Drawer, ASlideStandsStillWhileTheGameIsPaused) {
    enter();
    c->onClick();
    L.e.time().timeScale = 0;
    const vec3 at = drawerPos();
    L.seconds(1);
    EXPECT_EQ(c->open, comod::kOpening);
    EXPECT_NEAR(glm::distance(drawerPos(), at), 0.0f, 1e-6f);

    L.e.time().timeScale = 1;
    EXPECT_NEAR(slideFrames(comod::kOpen) * L.dt, comod::kSlideTime, 1.5f * L.dt);
    EXPECT_LT(drawerPos().x, at.x);
}

// "e" (a gamepad's A) opens the drawer while its open button shows, as a tap does: a player
// without a touch screen or a mouse can open the drawer that holds a part of the car. It does
// not close it: that press also takes what lies inside.
TEST_F(Drawer, TheUseKeyOpensItWhileItsButtonShows) {
    L.frame({"e"});
    EXPECT_EQ(c->open, comod::kClosed) << "no button shows from afar";
    enter();
    L.e.time().timeScale = 0;
    L.frame({"e"});
    EXPECT_EQ(c->open, comod::kClosed) << "not behind the pause";
    L.e.time().timeScale = 1;
    L.frame({"e"});
    EXPECT_EQ(c->open, comod::kOpening);
    slideFrames(comod::kOpen);
    L.seconds(0.5f);
    L.frame({"e"});
    EXPECT_EQ(c->open, comod::kOpen) << "no button until the view comes back";
    leave();
    enter();
    ASSERT_TRUE(closeBtn->enabled());
    L.frame({"e"});
    EXPECT_EQ(c->open, comod::kOpen);
}

TEST_F(Drawer, ButtonsCallTheirOperations) {
    enter();
    auto* ui = L.e.system<UiSystem>();
    ASSERT_NE(ui, nullptr);
    const auto* type = L.e.registry().find("comod");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->operation("onClick"), nullptr);
    ASSERT_NE(type->operation("onClick2"), nullptr);
    (*type->operation("onClick2"))(*c);
    EXPECT_EQ(c->open, comod::kClosing);
    (*type->operation("onClick"))(*c);
    EXPECT_EQ(c->open, comod::kOpening);
}

// ---------------------------------------------------------------------------------------
// exitToZone: a zone at the edge, its notice, the player's body and camera colliders.

class EdgeZone : public ::testing::Test {
  protected:
    void SetUp() override {
        json objs = json::array(
            {object("canvas", json::array({{{"type", "Canvas"}}})),
             object("notice", json::array({{{"type", "Text"}, {"text", "zone"}}}), {}, "canvas"),
             object("zone",
                    json::array({triggerBox(4), {{"type", "exitToZone"}, {"exitText", "#notice"}}}),
                    {0, 1, 0}),
             probe("body", "Player", {0, 1, 30}), probe("cam", "MainCamera", {0, 1, -30})});
        ASSERT_TRUE(L.load(objs));
        L.frame();
        z = &L.get<exitToZone>("zone");
        notice = &L.get<Text>("notice");
        notice->setColor(Color(1, 1, 1, 0));
    }
    float shown() const { return notice->color().a; }
    // Frames until the fade has run out.
    int fadeFrames() {
        int n = 0;
        while (z->a > 0 && n < 200) {
            L.frame();
            ++n;
        }
        return n;
    }

    Level L;
    exitToZone* z = nullptr;
    Text* notice = nullptr;
};

TEST_F(EdgeZone, OnlyThePlayersBodyShowsTheNoticeAndLeavingFadesItInASecond) {
    L.moveTo("cam", {0, 1, 0});
    EXPECT_EQ(z->a, 0.0f);
    EXPECT_EQ(shown(), 0.0f);

    L.moveTo("body", {0, 1, 0});
    EXPECT_EQ(z->a, 1.0f);
    EXPECT_EQ(notice->color(), Color(1, 1, 1, 1));
    L.seconds(2);
    EXPECT_EQ(shown(), 1.0f);  // no fade while inside

    L.obj("body").transform().setPosition({0, 1, 30});
    L.seconds(0.5f);
    EXPECT_NEAR(z->a, 0.5f, 3 * L.dt);
    EXPECT_EQ(shown(), z->a);
    const int rest = fadeFrames();
    EXPECT_NEAR(0.5f + rest * L.dt, 1.0f, 3 * L.dt);
    EXPECT_LE(shown(), 0.0f);  // the last step may run below 0: drawn fully transparent
    L.seconds(0.5f);
    EXPECT_LE(shown(), 0.0f);
}

TEST_F(EdgeZone, ComingBackWhileItFadesFlashesTheNoticeButTheFadeGoesOn) {
    L.moveTo("body", {0, 1, 0});
    L.moveTo("body", {0, 1, 30});
    L.seconds(0.5f);
    L.moveTo("body", {0, 1, 0});
    EXPECT_GT(z->a, 0.9f);
    // Standing inside, the running fade still takes it down within about a second.
    const int n = fadeFrames();
    EXPECT_NEAR(n * L.dt, 1.0f, 6 * L.dt);
    EXPECT_LE(shown(), 0.0f);
}

TEST_F(EdgeZone, TwoExitsFadeTwiceAsFast) {
    Collider* body = L.obj("body").getComponent<Collider>();
    z->onTriggerEnter(*body);
    z->onTriggerExit(*body);
    z->onTriggerExit(*body);
    const int n = fadeFrames();
    EXPECT_NEAR(n * L.dt, 0.5f, 2 * L.dt);
}

// ---------------------------------------------------------------------------------------
// Proval_podval: the floor gives way only for the player's body, and only when armed.

struct FloorCase {
    const char* who;  // the probe that walks in
    bool armed;
    bool breaks;
};

TEST(Proval_podval, GivesWayForTheArmedPlayersBodyOnly) {
    const FloorCase cases[] = {
        {"body", true, true},
        {"body", false, false},
        {"cam", true, false},
    };
    for (const auto& fc : cases) {
        Level L;
        json objs = json::array({object("pol"), object("hole", json::array(), {}, "", false),
                                 object("trap",
                                        json::array({triggerBox(3),
                                                     {{"type", "Proval_podval"},
                                                      {"pol", "#pol"},
                                                      {"pol_dirka", "#hole"},
                                                      {"startbreak", fc.armed}}}),
                                        {0, 1, 0}),
                                 probe("body", "Player", {0, 1, 30}),
                                 probe("cam", "MainCamera", {0, 1, -30})});
        ASSERT_TRUE(L.load(objs));
        L.frame();
        L.moveTo(fc.who, {0, 1, 0});
        EXPECT_EQ(L.obj("pol").activeSelf(), !fc.breaks) << fc.who << " armed " << fc.armed;
        EXPECT_EQ(L.obj("hole").activeSelf(), fc.breaks) << fc.who << " armed " << fc.armed;
        // The broken floor stays broken after the body leaves.
        L.moveTo(fc.who, {0, 1, 30});
        EXPECT_EQ(L.obj("hole").activeSelf(), fc.breaks);
    }
}

// ---------------------------------------------------------------------------------------
// boxdamage: a box on a floor with its own body and sound source.

class Box : public ::testing::Test {
  protected:
    void SetUp() override {
        json objs = json::array(
            {object("floor", json::array({{{"type", "BoxCollider"}, {"size", {20, 1, 20}}}}),
                    {0, -0.5f, 0}),
             object("box",
                    json::array({{{"type", "Rigidbody"}, {"mass", 2}},
                                 {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}},
                                 {{"type", "AudioSource"}, {"spatial", false}},
                                 {{"type", "boxdamage"},
                                  {"dam", "asset:clip/boxHit"},
                                  {"destroy", "asset:clip/boxBreak"}}}),
                    {0, 0.6f, 0})});
        ASSERT_TRUE(L.load(objs));
        L.frame();
        b = &L.get<boxdamage>("box");
        src = &L.get<AudioSource>("box");
    }
    // A collision as the physics reports it, with the box's own velocity set first.
    void hit(vec3 boxVelocity) {
        b->thisbox->setVelocity(boxVelocity);
        b->onCollisionEnter(Collision{});
    }

    Level L;
    boxdamage* b = nullptr;
    AudioSource* src = nullptr;
};

TEST_F(Box, FindsItsOwnBodyAndSourceAndLandingCountsAsAHit) {
    EXPECT_EQ(b->thisbox, L.obj("box").getComponent<Rigidbody>());
    EXPECT_EQ(b->box, src);
    int frames = 0;
    while (b->damage == 100 && frames < 60) {
        L.frame();
        ++frames;
    }
    EXPECT_EQ(b->damage, 95);  // the landing, a fall with no sideways speed
    EXPECT_EQ(src->playingOneShots(), 1);
    L.seconds(1);
    EXPECT_EQ(b->damage, 95);  // resting on the floor is no new collision
}

TEST_F(Box, OnlyAFallAtOneMetreASecondOnEveryAxisEscapesTheHit) {
    L.obj("box").getComponent<Rigidbody>()->setUseGravity(false);
    struct Case {
        vec3 v;
        bool counts;
    } const cases[] = {
        {{0, 0, 0}, true},     {{-2, -2, 0}, true},      {{-0.9f, -5, -5}, true},
        {{-1, -1, -1}, false}, {{-3, -2, -1.5f}, false}, {{5, 5, 5}, true},
    };
    for (const auto& c : cases) {
        const int before = b->damage;
        const int shots = src->playingOneShots();
        hit(c.v);
        EXPECT_EQ(b->damage, before - (c.counts ? 5 : 0)) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(src->playingOneShots(), shots + (c.counts ? 1 : 0));
    }
}

TEST_F(Box, BreaksOnTheTwentiethHitAndRepeatsTheBreakUntilItGoes) {
    L.obj("box").getComponent<Rigidbody>()->setUseGravity(false);
    for (int i = 0; i < 19; ++i) hit({0, 0, 0});
    EXPECT_EQ(b->damage, 5);
    EXPECT_GT(L.obj("box").transform().position().y, -1.0f);

    hit({0, 0, 0});
    EXPECT_EQ(b->damage, 0);
    EXPECT_EQ(L.obj("box").transform().position(), vec3(0, -10, 0));

    // A second collision before it goes: the break again, from wherever it was knocked.
    L.seconds(1);
    L.obj("box").transform().setPosition({3, 0, 3});
    const int shots = src->playingOneShots();
    hit({-2, -2, -2});  // not counted, but the box is broken: it breaks again
    EXPECT_EQ(b->damage, 0);
    EXPECT_EQ(src->playingOneShots(), shots + 1);
    EXPECT_EQ(L.obj("box").transform().position(), vec3(0, -10, 0));

    // Destroyed 2 s after the first break, not before.
    L.seconds(0.9f);
    EXPECT_NE(L.e.scene().findById("box"), nullptr);
    L.seconds(0.2f);
    EXPECT_EQ(L.e.scene().findById("box"), nullptr);
}

// ---------------------------------------------------------------------------------------

TEST(ZoneScenes, ALeftOutReferenceIsNamedWhenTheSceneLoads) {
    Level L;
    json objs = json::array({object("drawer", json::array({{{"type", "comod"}}}))});
    EXPECT_FALSE(L.load(objs, true));
    EXPECT_NE(L.error.find("opencomod"), std::string::npos) << L.error;
}

}  // namespace
}  // namespace nw::extrastest
