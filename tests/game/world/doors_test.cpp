// The hinged doors (openDoor, openDoor2) and their padlocks (zamok, zamok2).
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/items/podbor.h"
#include "game/items/register.h"
#include "game/world/openDoor.h"
#include "game/world/openDoor2.h"
#include "game/world/register.h"
#include "game/world/zamok.h"
#include "game/world/zamok2.h"

namespace nw {
namespace {

// A door on its hinge pivot (closed yaw 180), its button and key hint, a padlock of the
// door's kind five metres away, two key holders (inactive: their items are set in the hand
// by the test), and the player's camera collider far off.
std::string doorLevel(const std::string& door, const std::string& lock, const std::string& extra) {
    // The door kind is spliced in twice, as the button's click handler and as the component type,
    // so the two agree. The extra text follows the door's last field and must therefore begin with
    // a comma, as in , "zamokdoorOn": true. The door names the lock object without a component
    // type, so it is up to the door to find a padlock of its kind there.
    return R"({"objects": [
  {"id": "floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
  {"id": "canvas", "components": [{"type": "Canvas"}]},
  {"id": "btn", "parent": "#canvas",
   "components": [{"type": "Image", "enabled": false},
                  {"type": "Button", "onClick": ["#door:)" +
           door + R"(.OnClickDoor"]}]},
  {"id": "hint", "parent": "#canvas", "components": [{"type": "Text", "text": "E", "enabled": false}]},
  {"id": "door", "position": [0, 0, 0], "rotation": [0, 180, 0],
   "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3], "center": [0, 1.5, 0]},
     {"type": "AudioSource", "clip": "asset:clip/doorOpen"},
     {"type": ")" +
           door + R"(", "DoorOpen": "#btn:Image", "e": "#hint:Text", "zamok": "#lock",
      "doorCloseSound": "asset:clip/doorClose", "doorLock": "asset:clip/doorRattle")" +
           extra + R"(}]},
  {"id": "lock", "position": [10, 1, 0],
   "components": [
     {"type": "Rigidbody", "mass": 0.3},
     {"type": "BoxCollider", "size": [0.12, 0.15, 0.05]},
     {"type": "SphereCollider", "isTrigger": true, "radius": 1.5},
     {"type": "AudioSource", "clip": "asset:clip/padlock"},
     {"type": "Animator", "controller": "asset:anim/padlock"},
     {"type": ")" +
           lock + R"(", "key": "#key", "lockAnim": "#lock:Animator"}]},
  {"id": "key", "active": false},
  {"id": "otherKey", "active": false},
  {"id": "cam", "tag": "MainCamera", "position": [0, 1.5, 25],
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]},
  {"id": "body", "tag": "Player", "position": [0, 1.5, -25],
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]}
]})";
}

// An engine with physics, UI, audio and animation plus the item and world components, holding the
// small scene from doorLevel(). Tests either call OnClickDoor() directly, which shows what the
// press does before any frame runs, or go through frame() and moveTo() to exercise triggers, input
// and the swing.
class DoorLevel {
  public:
    DoorLevel(const std::string& door = "openDoor", const std::string& lock = "zamok",
              const std::string& extra = "")
        : e(config()) {
        e.log().quiet = true;
        e.renderEnabled = false;
        installPhysics(e);
        installUi(e);
        installAudio(e, true);
        installAnimation(e);
        // The scene text names components by type, so the types are registered before it is
        // loaded.
        registerItemComponents(e.registry());
        registerWorldComponents(e.registry());
        std::string err;
        loaded = e.loadSceneFromJson("doors", doorLevel(door, lock, extra), "fixture", err);
        EXPECT_TRUE(loaded) << err;
        // Borrowed from the scene, so it is valid as long as the door object lives in this engine.
        doorSource = obj("door").getComponent<AudioSource>();
    }
    // Static because it is called in the initializer of e, before the fixture's members exist.
    static EngineConfig config() {
        EngineConfig c;
        c.contentDir = NW_SOURCE_DIR "/content";
        c.headless = true;
        return c;
    }
    // There is no null check: pass ids that doorLevel() defines.
    GameObject& obj(const char* id) { return *e.scene().findById(id); }
    // With a key, the press is entered before the engine's frame so that this frame sees it. The
    // release then goes into a new input frame, which lets the next call with the same key count
    // as a fresh press.
    void frame(const char* key = nullptr) {
        e.input().beginFrame();
        if (key) e.input().keyEvent(key, true);
        e.frame(dt);
        if (key) {
            e.input().beginFrame();
            e.input().keyEvent(key, false);
        }
    }
    void seconds(float s) {
        // Rounded to the nearest frame: 0.1 s gives 6 frames and 1.5 s gives 90.
        for (int i = 0; i < static_cast<int>(s / dt + 0.5f); ++i) frame();
    }
    // Moves a collider there and lets the physics step see it.
    void moveTo(const char* id, vec3 p) {
        obj(id).transform().setPosition(p);
        for (int i = 0; i < 3; ++i) frame();
    }
    float yaw() { return obj("door").transform().localEulerAngles().y; }
    // Counts lines equal to the whole text, not lines that contain it.
    int count(const std::string& line) {
        const auto& l = e.log().lines();
        return static_cast<int>(std::count(l.begin(), l.end(), line));
    }

    Engine e;
    float dt = 1.0f / 60.0f;
    bool loaded = false;
    AudioSource* doorSource = nullptr;
};

// ---------------------------------------------------------------------------------------
// What one press does, by the door's padlock and boards.

struct ClickCase {
    // The first three fields set up the door and its padlock; the rest are what one press must
    // lead to.
    bool zamokdoorOn, doskiOn, padlockOpen;
    bool opens;
    int closeLines;  // "close" written
    int rattles;     // doorLock one-shots started
    bool soundReset;
};

TEST(openDoor, OnClickDoorFollowsThePadlockAndBoardRules) {
    // The lock and the boards are judged separately. A closed padlock writes "close" and rattles,
    // boards rattle without a line, and with both the rattles add up to 2. An open padlock lets
    // the door open even with boards on, provided zamokdoorOn is set.
    const ClickCase cases[] = {
        {false, false, false, true, 0, 0, true},
        {true, false, true, true, 0, 0, false},
        {true, false, false, false, 1, 1, false},
        {false, true, false, false, 0, 1, false},
        // Toggles, then the boards rattle only if the source is idle: the opening clip
        // plays, so no rattle.
        {true, true, true, true, 0, 0, false},
        // Rattles twice: one-shots never count as the source playing (intended).
        {true, true, false, false, 1, 2, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zamokdoorOn " << c.zamokdoorOn << " doskiOn "
                                        << c.doskiOn << " padlock open " << c.padlockOpen);
        // A new level for each case, so that log lines and one-shots of the previous case are not
        // counted.
        DoorLevel lv;
        auto& door = *lv.obj("door").getComponent<openDoor>();
        door.zamokdoorOn = c.zamokdoorOn;
        door.doskiOn = c.doskiOn;
        // Any value but zero would do: it tells a press that resets sound from one that leaves it
        // alone.
        door.sound = 5;
        lv.obj("lock").getComponent<zamok>()->openzamok = c.padlockOpen;
        door.OnClickDoor();
        EXPECT_EQ(door.open, c.opens);
        EXPECT_EQ(lv.doorSource->isPlaying(), c.opens);  // the opening clip is the source's own
        EXPECT_EQ(lv.count("close"), c.closeLines);
        EXPECT_EQ(lv.doorSource->playingOneShots(), c.rattles);
        EXPECT_EQ(door.sound, c.soundReset ? 0 : 5);
    }
}

TEST(openDoor, NoRattleWhileTheOpeningClipPlays) {
    DoorLevel lv;
    auto& door = *lv.obj("door").getComponent<openDoor>();
    door.OnClickDoor();  // opens: the opening clip plays
    // With an idle source this state rattles once, as the fourth case of the table shows, so a
    // count of 0 here is due to the clip still playing.
    door.doskiOn = true;
    door.OnClickDoor();  // boarded now: rattle only if idle
    EXPECT_EQ(lv.doorSource->playingOneShots(), 0);
}

TEST(openDoor, ClosingPlaysTheCloseClipOnce) {
    DoorLevel lv;
    auto& door = *lv.obj("door").getComponent<openDoor>();
    door.OnClickDoor();
    lv.seconds(3);
    door.OnClickDoor();
    EXPECT_FALSE(door.open);
    // The close clip is a one-shot on the door's source, so it shows up in this count and not in
    // isPlaying().
    EXPECT_EQ(lv.doorSource->playingOneShots(), 1);
}

// ---------------------------------------------------------------------------------------
// The swing.

TEST(openDoor, PosesComeFromTheClosedYawAndGradus) {
    // Two separate engines, each needing its own frames. Both doors start closed at 180 and turn a
    // quarter: 180 + 90 = 270 for one, 180 - 90 = 90 for the twin.
    DoorLevel one("openDoor", "zamok"), two("openDoor2", "zamok2");
    auto& d1 = *one.obj("door").getComponent<openDoor>();
    auto& d2 = *two.obj("door").getComponent<openDoor2>();
    EXPECT_NEAR(d1.defaultdoor.y, 180, 1e-3);
    EXPECT_NEAR(d1.opendoor.y, 270, 1e-3);
    EXPECT_NEAR(d2.opendoor.y, 90, 1e-3);  // the twin swings the other way

    d1.OnClickDoor();
    d2.OnClickDoor();
    one.frame();
    two.frame();
    // One frame is enough to tell the direction; the end pose is checked after three seconds, with
    // half a degree of slack for the easing.
    EXPECT_GT(one.yaw(), 180);
    EXPECT_LT(two.yaw(), 180);
    one.seconds(3);
    two.seconds(3);
    EXPECT_NEAR(one.yaw(), 270, 0.5);
    EXPECT_NEAR(two.yaw(), 90, 0.5);
}

TEST(openDoor, PressingMidSwingEasesBackFromWhereItIs) {
    DoorLevel lv;
    auto& door = *lv.obj("door").getComponent<openDoor>();
    door.OnClickDoor();
    lv.seconds(0.1f);
    const float mid = lv.yaw();
    // The bounds stay 5 degrees clear of both poses, which proves that the second press comes in
    // mid swing.
    EXPECT_GT(mid, 185);
    EXPECT_LT(mid, 265);
    door.OnClickDoor();
    lv.frame();
    // A single frame must already bring the yaw below mid: the door turns round at once and does
    // not finish opening first.
    EXPECT_LT(lv.yaw(), mid);
    lv.seconds(3);
    EXPECT_NEAR(lv.yaw(), 180, 0.5);
}

TEST(openDoor, ALockedDoorStaysPut) {
    DoorLevel lv("openDoor", "zamok", R"(, "zamokdoorOn": true)");
    auto& door = *lv.obj("door").getComponent<openDoor>();
    door.OnClickDoor();
    lv.seconds(1);
    // The tolerance is far tighter than for a finished swing, because a locked door may not start
    // to move at all.
    EXPECT_NEAR(lv.yaw(), 180, 1e-3);
}

// ---------------------------------------------------------------------------------------
// The button, the hint and the key "e".

TEST(openDoor, TheCameraColliderArmsTheButtonAndTheKey) {
    DoorLevel lv;
    auto& door = *lv.obj("door").getComponent<openDoor>();
    auto* btn = lv.obj("btn").getComponent<Image>();
    auto* hint = lv.obj("hint").getComponent<Text>();

    lv.frame("e");  // outside: the key does nothing
    EXPECT_FALSE(door.open);

    // The body carries the Player tag and the camera MainCamera; the door's trigger answers to the
    // second.
    lv.moveTo("body", {0, 1.5, 0});  // the player's body is not the camera
    EXPECT_FALSE(btn->enabled());
    EXPECT_EQ(lv.count("roflan"), 0);

    lv.moveTo("cam", {0, 1.5, 0});
    EXPECT_TRUE(btn->enabled());
    EXPECT_TRUE(hint->enabled());
    // moveTo() runs three frames, so a count of 1 shows that the line is written on entering and
    // not on each frame inside.
    EXPECT_EQ(lv.count("roflan"), 1);

    // The camera is still in the trigger, so sitPC alone is what holds the key back here.
    door.sitPC = true;
    lv.frame("e");
    EXPECT_FALSE(door.open);
    door.sitPC = false;
    // The time scale has to go back to 1 before the last press, which then opens the door and
    // shows that the refused presses did not disarm it.
    lv.e.time().timeScale = 0;  // paused: the key waits for the game
    lv.frame("e");
    EXPECT_FALSE(door.open);
    lv.e.time().timeScale = 1;
    lv.frame("e");
    EXPECT_TRUE(door.open);

    lv.moveTo("cam", {0, 1.5, 25});
    EXPECT_FALSE(btn->enabled());
    EXPECT_FALSE(hint->enabled());
    lv.frame("e");
    // A press that got through would have closed the door, so still being open means the key was
    // ignored.
    EXPECT_TRUE(door.open);  // disarmed: still open
}

// ---------------------------------------------------------------------------------------
// Padlocks.

TEST(zamok, IgnoresAnythingButItsOwnKeyInTheHand) {
    DoorLevel lv;
    auto& lock = *lv.obj("lock").getComponent<zamok>();
    // The key components are added to inactive holders and takeDrop is set by hand, so no item has
    // to be picked up in the scene.
    auto& key = lv.obj("key").addComponent<podborKey>();
    auto& wrong = lv.obj("otherKey").addComponent<podborKey2>();
    auto* rig = lv.obj("lock").getComponent<Rigidbody>();
    EXPECT_TRUE(rig->isKinematic());

    lv.moveTo("cam", {10, 1, 0});  // empty hand
    EXPECT_FALSE(lock.openzamok);
    // The camera leaves between attempts, so that each return enters the padlock's trigger anew
    // with the hand as it is then.
    lv.moveTo("cam", {10, 1, 25});

    wrong.takeDrop = true;  // the other key kind
    lv.moveTo("cam", {10, 1, 0});
    EXPECT_FALSE(lock.openzamok);
    lv.moveTo("cam", {10, 1, 25});

    key.takeDrop = true;
    // The right key is in the hand now, but the camera is 25 units off, so the body is the one
    // thing that changes at the lock.
    lv.moveTo("body", {10, 1, 0});  // the body does not count
    EXPECT_FALSE(lock.openzamok);
    EXPECT_TRUE(rig->isKinematic());
}

TEST(zamok, TheKeyReleasesItAndTheDoorOpens) {
    DoorLevel lv("openDoor", "zamok", R"(, "zamokdoorOn": true)");
    auto& door = *lv.obj("door").getComponent<openDoor>();
    auto& lock = *lv.obj("lock").getComponent<zamok>();
    auto& key = lv.obj("key").addComponent<podborKey>();
    auto* sound = lv.obj("lock").getComponent<AudioSource>();
    const float y0 = lv.obj("lock").transform().position().y;

    // Set before the camera arrives, so the key is already in the hand when the trigger is
    // entered.
    key.takeDrop = true;
    lv.moveTo("cam", {10, 1, 0});
    EXPECT_TRUE(lock.openzamok);
    EXPECT_TRUE(key.takeDrop);  // the key stays in the hand
    // While kinematic the padlock hangs in place; once this is cleared, gravity can pull it down.
    EXPECT_FALSE(lock.zamokRig->isKinematic());
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(lv.obj("lock").getComponent<Animator>()->currentState(), "open");

    lv.seconds(1.5f);
    // The padlock starts at height 1 and the floor's top is at 0, so a drop of 0.2 is well within
    // reach.
    EXPECT_LT(lv.obj("lock").transform().position().y, y0 - 0.2f);  // fell away
    EXPECT_GT(sound->volume(), 0);
    // The sound is cut by a delay, not by the opening itself. With the three frames of moveTo()
    // the volume is still up after about 1.55 s and must be 0 by about 2.15 s.
    lv.seconds(0.6f);
    EXPECT_EQ(sound->volume(), 0);  // offvalume

    door.OnClickDoor();
    EXPECT_TRUE(door.open);
    // zamokdoorOn is still set; it is the open padlock that lets the press through without a
    // "close" line.
    EXPECT_EQ(lv.count("close"), 0);
}

TEST(zamok2, OpensForTheChapterTwoKeyAndHoldsTheTwinDoor) {
    DoorLevel lv("openDoor2", "zamok2", R"(, "zamokdoorOn": true)");
    auto& door = *lv.obj("door").getComponent<openDoor2>();
    auto& lock = *lv.obj("lock").getComponent<zamok2>();
    // The holders swap roles against the chapter-one test: the wrong key sits in otherKey and
    // stays in the hand throughout, so it must neither open this padlock nor get in the way of the
    // right key.
    lv.obj("otherKey").addComponent<podborKey>().takeDrop = true;
    auto& key = lv.obj("key").addComponent<podborKey2>();

    // Pressed before any key has been used, to show that the closed zamok2 really holds this door.
    door.OnClickDoor();
    EXPECT_FALSE(door.open);
    lv.moveTo("cam", {10, 1, 0});  // the chapter-one key does nothing here
    EXPECT_FALSE(lock.openzamok);
    lv.moveTo("cam", {10, 1, 25});
    key.takeDrop = true;
    lv.moveTo("cam", {10, 1, 0});
    EXPECT_TRUE(lock.openzamok);
    door.OnClickDoor();
    EXPECT_TRUE(door.open);
}

TEST(openDoor, AMissingPadlockKeepsTheDoorShutWithAWarning) {
    // The lock object exists but carries zamok2, which openDoor does not accept as its padlock.
    // The door then acts as if locked, with one "close" line, and leaves a warning in the log.
    DoorLevel lv("openDoor", "zamok2", R"(, "zamokdoorOn": true)");  // the wrong padlock kind
    auto& door = *lv.obj("door").getComponent<openDoor>();
    door.OnClickDoor();
    EXPECT_FALSE(door.open);
    EXPECT_EQ(lv.count("close"), 1);
    EXPECT_FALSE(lv.e.log().warnings().empty());
}

}  // namespace
}  // namespace nw
