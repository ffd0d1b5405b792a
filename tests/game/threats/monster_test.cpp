// The siren monster (Ai_Sirenna): the view test, the heartbeat and glitch, the closeness
// steps, the roads and the death sequence.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/install.h"
#include "game/player/crimmer_script.h"
#include "game/player/register.h"
#include "game/threats/Ai_Sirenna.h"
#include "game/threats/SirenLamps.h"
#include "game/threats/register.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
// One fixed step for the whole file. Expected values are worked out from it: a rise of 0.3 a
// second, for instance, is 0.005 a frame.
constexpr float kDt = 1.0f / 60.0f;

// The real sounds and animations, and two plain materials of the test's own.
struct Content {
    // A content folder in the temp directory, named after the process and the running test so that
    // parallel test processes do not collide. Two alive at once in the same test would share the
    // path, and the second would delete the first, which is why the loops below build one level
    // per pass and let it go.
    fs::path dir;
    Content() {
        // There is a current test only while one is running, so this type has to be created from
        // inside a test body.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("nw_monster_") + std::to_string(::getpid()) +
                                           "_" + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "materials");
        // Links rather than copies, so the real assets are used as they are. Removing the folder
        // later deletes the links and leaves what they point to.
        for (const char* sub : {"sounds", "anim", "textures", "ui"})
            if (fs::exists(fs::path(NW_SOURCE_DIR) / "content" / sub))
                fs::create_directory_symlink(fs::path(NW_SOURCE_DIR) / "content" / sub, dir / sub);
        // Starts fully transparent, so any alpha read back from this material later was put there
        // by the monster.
        std::ofstream(dir / "materials" / "glitchTest.json")
            << R"({"kind": "transparent", "color": [1, 1, 1, 0]})";
        std::ofstream(dir / "materials" / "tvTest.json") << R"({"kind": "unlit"})";
    }
    ~Content() {
        // The overload that takes an error code does not throw on a file system error, which
        // matters in a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// A floor, the player (origin at the capsule's centre), the monster facing +Z, its origin a
// metre above the navigation mesh (which lies at 0.05, half a cell above the floor) with an agent
// of the given speed, seven patrol points, the crouch buttons, the heartbeat and death sources, the
// death screen and the caught panel. `extra` adds entries (comma-led), `fields` more Ai_Sirenna
// fields (comma-led).
std::string monsterLevel(vec3 player, float speed, const std::string& fields,
                         const std::string& extra) {
    // Writes a vector as a JSON array, so that the caller's position can be spliced between the
    // raw string pieces.
    auto v = [](vec3 p) {
        return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
               "]";
    };
    // The monster's height of 1.05 is the mesh at 0.05 plus the agent's baseOffset of 1. The text
    // in `fields` lands inside the Ai_Sirenna object and the text in `extra` after the last scene
    // object, so both need their leading comma. RangeDist is not given here, which leaves the view
    // test off unless a test passes it in.
    return R"({"settings": {"navigation": {"cellSize": 0.3}}, "objects": [
  {"id": "floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [80, 1, 80]}]},
  {"id": "player", "tag": "Player", "position": )" +
           v(player) + R"(,
   "components": [{"type": "CharacterController", "height": 2, "radius": 0.4},
                  {"type": "crimmer_script", "clown": "#monster"},
                  {"type": "Animator", "controller": "asset:anim/playerDeath"}]},
  {"id": "monster", "position": [0, 1.05, 0],
   "components": [
     {"type": "NavMeshAgent", "speed": )" +
           std::to_string(speed) + R"(, "baseOffset": 1},
     {"type": "AudioSource"},
     {"type": "Ai_Sirenna", "player": "#player", "DeathPLayer": "#player:Animator",
      "tree1": "#t1", "tree2": "#t2", "tree3": "#t3", "tree4": "#t4", "tree5": "#t5",
      "tree6": "#t6", "tree7": "#t7",
      "sitUp": "#sitUp:Image", "sitOff": "#sitOff:Image", "sitDown": "#sitDown:Image",
      "Cam": "#camSource:AudioSource", "heart": "#heart:AudioSource",
      "siren1": "asset:clip/siren1", "siren2": "asset:clip/siren2",
      "sirenAttack": "asset:clip/sirenAttack", "Death": "asset:clip/death",
      "glitch": "asset:material/glitchTest", "TVmat": "asset:material/tvTest",
      "DeathImage": "#deathScreen", "loadpanel": "#caught")" +
           fields + R"(}]},
  {"id": "t1", "position": [-20, 0, 20]}, {"id": "t2", "position": [20, 0, 20]},
  {"id": "t3", "position": [-20, 0, -20]}, {"id": "t4", "position": [0, 0, -25]},
  {"id": "t5", "position": [20, 0, -20]}, {"id": "t6", "position": [25, 0, 0]},
  {"id": "t7", "position": [-25, 0, 0]},
  {"id": "canvas", "components": [{"type": "Canvas"}]},
  {"id": "sitUp", "parent": "#canvas", "components": [{"type": "Image"}]},
  {"id": "sitOff", "parent": "#canvas", "components": [{"type": "Image", "enabled": false}]},
  {"id": "sitDown", "parent": "#canvas", "components": [{"type": "Image", "enabled": false}]},
  {"id": "camSource", "components": [{"type": "AudioSource", "spatial": false}]},
  {"id": "heart", "components": [{"type": "AudioSource", "clip": "asset:clip/heartbeat",
                                  "spatial": false}]},
  {"id": "deathScreen", "active": false},
  {"id": "caught", "active": false})" +
           extra + "]}";
}

// One engine with the level loaded, stepped by hand. A test places the player through the
// constructor, runs frames, and reads or overwrites the monster's public fields between them. The
// default speed of 0 pins the monster, so distances stay what the test chose.
class MonsterLevel {
  public:
    MonsterLevel(vec3 player, float speed = 0, const std::string& fields = "",
                 const std::string& extra = "", bool peaceful = false) {
        EngineConfig c;
        c.contentDir = content.dir;
        c.headless = true;
        c.peaceful = peaceful;
        // The road tests repeat the monster's draw with their own Random(7), so this seed and
        // theirs have to change together.
        c.seed = 7;
        e = std::make_unique<Engine>(c);
        e->log().quiet = true;
        e->renderEnabled = false;
        // Facilities and component types go in before the load, which needs them to build the
        // objects named in the JSON.
        installFacilities(*e, true);
        registerPlayerComponents(e->registry());
        registerThreatComponents(e->registry());
        std::string err;
        loaded =
            e->loadSceneFromJson("t", monsterLevel(player, speed, fields, extra), "fixture", err);
        // ASSERT cannot be used in a constructor, so a failed load is recorded and the two
        // pointers stay null. That is why each test asserts `loaded` before it touches them.
        EXPECT_TRUE(loaded) << err;
        if (!loaded) return;
        m = obj("monster").getComponent<Ai_Sirenna>();
        scream = obj("player").getComponent<crimmer_script>();
    }
    // Dereferences the result without a check, so the id has to be one that the level contains.
    GameObject& obj(const char* id) { return *e->scene().findById(id); }
    void frame() {
        e->input().beginFrame();
        e->frame(kDt);
    }
    void seconds(float s) {
        // Adding a half rounds to the nearest frame count. Plain truncation could lose a frame
        // whenever the float division lands just under a whole number; 0.8 s is meant to be 48
        // frames.
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5f); ++i) frame();
    }
    void putPlayer(vec3 p) { obj("player").transform().setPosition(p); }
    float yaw() { return obj("monster").transform().eulerAngles().y; }

    // Declared before the engine, so the folder exists when the engine is given its path and is
    // removed after the engine is gone.
    Content content;
    std::unique_ptr<Engine> e;
    bool loaded = false;
    Ai_Sirenna* m = nullptr;
    crimmer_script* scream = nullptr;
};

// A point at that distance from the monster (at (0, 1.05, 0)) and that yaw from its forward.
vec3 around(float distance, float yawDegrees) {
    // Yaw 0 is +Z and 90 is +X, so (12, 90) gives (12, 1.05, 0). Using the monster's own height
    // makes the distance in space equal to the distance on the ground, which the exact thresholds
    // rely on.
    const float r = yawDegrees * kDeg2Rad;
    return {distance * std::sin(r), 1.05f, distance * std::cos(r)};
}

// ---------------------------------------------------------------------------------------
// The view test.

TEST(Ai_Sirenna, SeesThePlayerStrictlyInsideRangeAndAngle) {
    // Apart from the range cases, the player stands 12 away: inside the range of 15 but outside
    // the 10 where closeness alone starts a hunt, so Road can turn to 0 through the view test
    // only. The angle counts the same to both sides: -150 is seen and -170 is not.
    struct Case {
        float distance, yaw;
        bool seen;
    };
    // RangeDist 15, angleV 160: a blind cone 40 degrees wide straight behind.
    const Case cases[] = {
        {12, 0, true},     {12, 90, true},   {12, -150, true}, {12, 158, true},  {12, 162, false},
        {12, -170, false}, {12, 180, false}, {15, 0, false},   {14.9f, 0, true}, {16, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " yaw " << c.yaw);
        MonsterLevel lv(around(c.distance, c.yaw), 0, R"(, "RangeDist": 15)");
        ASSERT_TRUE(lv.loaded);
        lv.frame();
        EXPECT_EQ(lv.m->Road, c.seen ? 0 : 4);
        EXPECT_EQ(lv.m->RangeDist, 15);  // beyond 10 the range stays
    }
}

TEST(Ai_Sirenna, AnAngleEqualToAngleVIsNotSeen) {
    MonsterLevel lv(around(12, 100), 0, R"(, "RangeDist": 15)");
    ASSERT_TRUE(lv.loaded);
    lv.m->angleV = 0;  // measure without a hunt
    lv.frame();
    const float measured = lv.m->angle;
    EXPECT_NEAR(measured, 100, 0.05);
    // Feeding the measured float back in makes the two angles equal to the last bit, which a
    // literal 100 could not promise. The next float above it then has to be enough to be seen,
    // which pins the comparison as strict.
    lv.m->angleV = measured;
    lv.frame();
    EXPECT_EQ(lv.m->Road, 4);
    lv.m->angleV = std::nextafter(measured, 1000.0f);
    lv.frame();
    EXPECT_EQ(lv.m->Road, 0);
}

TEST(Ai_Sirenna, AWallHidesThePlayerButStillTurnsTheMonster) {
    // The wall's centre is about 5 from the monster at a yaw of about 40, so it stands across the
    // line to the player, and it spans heights 0 to 3 around the line at 1.05. The yaw reaches 40
    // within a single frame, unlike the gradual turn within ten.
    MonsterLevel lv(around(12, 40), 0, R"(, "RangeDist": 15)",
                    R"(, {"id": "wall", "position": [3.2, 1.5, 3.8], "rotation": [0, 40, 0],
                          "components": [{"type": "BoxCollider", "size": [4, 3, 0.3]}]})");
    ASSERT_TRUE(lv.loaded);
    lv.frame();
    EXPECT_EQ(lv.m->Road, 4);
    EXPECT_NEAR(lv.yaw(), 40, 0.5);
}

TEST(Ai_Sirenna, NoRangeMeansNoViewTest) {
    // The same spot straight ahead is seen when the range is 15, so staying on Road 4 comes from
    // the range of 0 alone.
    MonsterLevel lv(around(12, 0));  // RangeDist left at 0
    ASSERT_TRUE(lv.loaded);
    lv.seconds(1);
    EXPECT_EQ(lv.m->Road, 4);
}

// ---------------------------------------------------------------------------------------
// Closeness.

TEST(Ai_Sirenna, TheFirstApproachWithinTenEndsTheViewForGood) {
    MonsterLevel lv(around(10, 0), 0, R"(, "RangeDist": 15)");
    ASSERT_TRUE(lv.loaded);
    lv.m->angleV = 0;  // no view hunt
    lv.frame();
    EXPECT_EQ(lv.m->RangeDist, 15);  // exactly 10 is not within
    EXPECT_EQ(lv.m->Road, 4);
    // Crossing under 10 does two things at once: Road becomes 0 and the range is cleared.
    lv.putPlayer(around(9.9f, 0));
    lv.frame();
    EXPECT_EQ(lv.m->RangeDist, 0);
    EXPECT_EQ(lv.m->Road, 0);
    // Puts back what would allow a sighting, with the player 12 away straight ahead and the full
    // angle, and resets Road by hand because it would otherwise still read 0 from the approach.
    // The cleared range is then the one thing that keeps the player unseen.
    lv.putPlayer(around(12, 0));
    lv.m->angleV = 160;
    lv.m->Road = 4;
    lv.frame();
    EXPECT_EQ(lv.m->Road, 4);  // not seen any more
}

TEST(Ai_Sirenna, CatchesStrictlyWithinSevenAndKillsStrictlyWithinSix) {
    struct Case {
        float distance;
        bool caught, killed;
    };
    // Each limit is tried exactly on it and just inside it. At 7 the monster hunts without a
    // catch, at 6 it has caught without killing, and 5.99 does both.
    for (const Case& c : {Case{7, false, false}, Case{6.99f, true, false}, Case{6, true, false},
                          Case{5.99f, true, true}}) {
        SCOPED_TRACE(c.distance);
        MonsterLevel lv(around(c.distance, 0));
        ASSERT_TRUE(lv.loaded);
        lv.frame();
        EXPECT_EQ(lv.m->Road, 0);
        EXPECT_EQ(lv.scream->screamer, c.caught);
        EXPECT_EQ(lv.obj("caught").activeSelf(), c.caught);
        EXPECT_EQ(lv.obj("sitUp").getComponent<Image>()->enabled(), !c.caught);
        EXPECT_EQ(lv.obj("sitOff").getComponent<Image>()->enabled(), c.caught);
        EXPECT_EQ(lv.obj("monster").getComponent<NavMeshAgent>()->enabled(), !c.killed);
        // Hunting needs more than 6: the siren of the hunt starts only then.
        EXPECT_EQ(lv.obj("monster").getComponent<AudioSource>()->isPlaying(), c.distance > 6);
        // Long enough for the half second between the start of the kill and deathBool 2, yet short
        // of the one second or so after which a pinned monster gives up closing in and kills
        // anyway.
        lv.seconds(0.8f);
        EXPECT_EQ(lv.m->deathBool, c.killed ? 2 : 0);
    }
}

TEST(Ai_Sirenna, ACaughtPlayerItCannotReachIsKilledOnceItStopsClosingIn) {
    struct Case {
        float speed;  // 0: it cannot come nearer
        float diesBy;
    };
    // A pinned monster gives up after about 1 s. At 0.3 a second, going from 6.9 to 6 takes 0.9 /
    // 0.3 = 3 s. The death screen follows 2.5 s after either, so the totals are 3.5 and 5.5.
    for (const Case& c : {Case{0, 1.0f + 2.5f}, Case{0.3f, 3.0f + 2.5f}}) {
        SCOPED_TRACE(c.speed);
        MonsterLevel lv(around(6.9f, 0), c.speed);
        ASSERT_TRUE(lv.loaded);
        lv.seconds(0.9f);
        EXPECT_TRUE(lv.scream->screamer);
        EXPECT_EQ(lv.m->deathBool, 0) << "still the catch, not the kill";
        // Closing in slowly is not giving up: that kill waits for 6.
        lv.seconds(1.0f);
        // At 1.9 s the pinned monster has begun its kill and passed the half-second delay. The
        // slow one has covered at most 0.57 and is still more than 6 away.
        EXPECT_EQ(lv.m->deathBool != 0, c.speed == 0);
        float t = 1.9f;
        // Time already run is 0.9 + 1.0, hence the start at 1.9. The limit of 10 ends the loop if
        // the screen does not appear.
        while (t < 10 && !lv.obj("deathScreen").activeSelf()) {
            lv.frame();
            t += kDt;
        }
        EXPECT_TRUE(lv.obj("deathScreen").activeSelf());
        EXPECT_NEAR(t, c.diesBy, 0.6f);
    }
}

TEST(Ai_Sirenna, TurnsTowardThePlayerWithinTen) {
    MonsterLevel lv(around(8, 90));
    ASSERT_TRUE(lv.loaded);
    lv.frame();
    // Two sixtieths of the 90 degrees is about 3 in the first frame, well inside the two bounds.
    // What is left shrinks by the same share each frame, so after 4 s the turn is all but
    // finished. At 8 the player is not caught, so nothing cuts the turn short.
    const float first = lv.yaw();
    EXPECT_GT(first, 0.5f);
    EXPECT_LT(first, 10);  // an easing turn, dt x 2 of the way
    lv.seconds(4);
    EXPECT_NEAR(lv.yaw(), 90, 1);
}

// ---------------------------------------------------------------------------------------
// Heartbeat and glitch.

TEST(Ai_Sirenna, AlphaRisesToItsCapsAndNeverFallsBelowZero) {
    // One step is 0.3 * kDt = 0.005. The resting values are therefore 0.5 from the heartbeat
    // alone, 0.505 when caught and 0.51 when killed, far enough apart for the 1e-5 tolerance to
    // tell them from each other. The 55 frames of the caught case last 0.92 s, just under the time
    // at which the monster gives up.
    struct Case {
        float distance;
        float settles;
        int frames = 300;
    };
    const Case cases[] = {
        {30, 0},
        {20, 0},  // exactly 20 is not within
        {15, 0.5f},
        // Caught: one more step past the heartbeat cap (looked at before the monster, which
        // cannot come nearer here, gives up closing in and kills).
        {6.5f, 0.5f + 0.3f * kDt, 55},
        {5, 0.5f + 2 * 0.3f * kDt},  // killed: one more, uncapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        MonsterLevel lv(around(c.distance, 0));
        ASSERT_TRUE(lv.loaded);
        auto* glitch = lv.e->assets().get<Material>("glitchTest").get();
        for (int i = 0; i < c.frames; ++i) {
            lv.frame();
            // Checked on each frame rather than at the end, so a brief overshoot or a dip below
            // zero on the way also fails.
            ASSERT_GE(lv.m->alpha, 0);
            ASSERT_LE(lv.m->alpha, 0.7f);
        }
        EXPECT_NEAR(lv.m->alpha, c.settles, 1e-5);
        // The wider tolerance leaves room for the material to be up to two steps of 0.005 behind
        // the field.
        EXPECT_NEAR(glitch->color().a, c.settles, 0.011f);
    }
}

TEST(Ai_Sirenna, TheHeartbeatFollowsAlphaOnlyWithinTwenty) {
    MonsterLevel lv(around(15, 0));
    ASSERT_TRUE(lv.loaded);
    auto* heart = lv.obj("heart").getComponent<AudioSource>();
    lv.seconds(1);
    EXPECT_TRUE(heart->isPlaying());
    EXPECT_NEAR(heart->volume(), lv.m->alpha - 0.3f * kDt, 1e-5);  // set before the rise
    const float kept = heart->volume();
    // Exactly 20 already counts as outside, so from this frame alpha falls while the volume stays
    // where it was.
    lv.putPlayer(around(20, 0));
    lv.frame();
    const float fell = lv.m->alpha;
    EXPECT_LT(fell, kept + 0.3f * kDt);
    lv.seconds(1);
    EXPECT_EQ(heart->volume(), kept);  // beyond 20 the volume is left alone
    // The fall is 0.5 a second, faster than the rise of 0.3. A second of it takes off 0.5, more
    // than alpha had gained, so the floor at zero is tested too.
    EXPECT_NEAR(lv.m->alpha, std::max(0.0f, fell - 60 * 0.5f * kDt), 1e-4);
}

// ---------------------------------------------------------------------------------------
// The death.

TEST(Ai_Sirenna, TheDeathClipAndTheMutesHappenOnce) {
    MonsterLevel lv(around(3, 0));
    ASSERT_TRUE(lv.loaded);
    auto* cam = lv.obj("camSource").getComponent<AudioSource>();
    auto* heart = lv.obj("heart").getComponent<AudioSource>();
    int starts = 0, last = 0;
    bool unmuted = false;
    // Six seconds run well past the whole sequence of about 2.5, giving a repeated run time to
    // show itself.
    for (int i = 0; i < 60 * 6; ++i) {
        lv.frame();
        const int now = cam->playingOneShots();
        // Counts upward changes in the number of playing one-shots. When a clip ends the number
        // drops, and that adds nothing.
        starts += now > last ? now - last : 0;
        last = now;
        // Unmuting after the first run shows that no later run mutes again.
        if (lv.m->deathBool >= 1 && !unmuted) {
            EXPECT_TRUE(heart->mute());
            heart->setMute(false);
            unmuted = true;
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(lv.m->deathBool, 2);
    EXPECT_FALSE(heart->mute());
    EXPECT_TRUE(lv.obj("deathScreen").activeSelf());
    EXPECT_TRUE(lv.e->input().cursorVisible());
}

TEST(Ai_Sirenna, TheDeathScreenComesTwoAndAHalfSecondsAfterTheKillBegins) {
    MonsterLevel lv(around(5, 0));
    ASSERT_TRUE(lv.loaded);
    lv.frame();  // the first run starts here
    // The clock is read after the frame that starts the kill, so the waits below are measured from
    // that start. Each pair brackets its moment by 0.05 s, three frames either way: 0.5 s for the
    // clip and 2.5 s for the screen.
    const double t0 = lv.e->time().time;
    while (lv.e->time().time < t0 + 0.45) lv.frame();
    EXPECT_EQ(lv.m->deathBool, 0);
    while (lv.e->time().time < t0 + 0.55) lv.frame();
    EXPECT_EQ(lv.m->deathBool, 2);  // 1 for a frame, then the clip
    while (lv.e->time().time < t0 + 2.45) lv.frame();
    EXPECT_FALSE(lv.obj("deathScreen").activeSelf());
    while (lv.e->time().time < t0 + 2.55) lv.frame();
    EXPECT_TRUE(lv.obj("deathScreen").activeSelf());
}

// ---------------------------------------------------------------------------------------
// Roads.

TEST(Ai_Sirenna, WalksSilentlyToTree4AndDrawsTheFirstRoadAtThirtySeconds) {
    // The player is 40 away, too far for closeness, and no range is set, so nothing interrupts the
    // walk. At speed 6 the 25 units to tree4 take a little over 4 s, and the monster then waits
    // there until the draw.
    MonsterLevel lv(around(40, 0), 6);
    ASSERT_TRUE(lv.loaded);
    EXPECT_EQ(lv.m->Road, 4);
    EXPECT_EQ(lv.e->time().targetFrameRate, 300);
    lv.seconds(29.9f);
    EXPECT_EQ(lv.m->Road, 4);
    EXPECT_EQ(lv.m->second, 29);
    EXPECT_FALSE(lv.obj("monster").getComponent<AudioSource>()->isPlaying());
    const vec3 p = lv.obj("monster").transform().position();
    EXPECT_NEAR(p.x, 0, 0.6);
    EXPECT_NEAR(p.z, -25, 1.5);  // at tree4 (the agent brakes late)

    // Same seed and same bounds as the engine's generator, so the first values agree. This holds
    // as long as nothing else in the level draws from the generator before the monster does.
    Random expected(7);
    const int road = expected.range(0, 8);
    // Nine more frames carry the clock from 29.9 to 30.05, just over the thirty-second mark.
    lv.seconds(0.15f);
    EXPECT_EQ(lv.m->second, 0);
    EXPECT_EQ(lv.m->Road, road);
}

TEST(Ai_Sirenna, ADrawWithinTenLastsOneFrame) {
    MonsterLevel lv(around(9, 0));
    ASSERT_TRUE(lv.loaded);
    lv.frame();
    // Sets the road timer to its limit by hand instead of running thirty seconds. The drawn road
    // stands at the end of that frame, and the following frame sets Road back to 0 because the
    // player is within ten.
    lv.m->second = 30;
    lv.frame();
    Random expected(7);
    EXPECT_EQ(lv.m->Road, expected.range(0, 8));
    EXPECT_EQ(lv.m->second, 0);
    lv.frame();
    EXPECT_EQ(lv.m->Road, 0);
}

TEST(Ai_Sirenna, RoadsPlayTheirSirensBackToBack) {
    struct Case {
        int road;
        const char* clip;  // null: silent
    };
    // Odd roads share siren1, 2 and 6 share siren2, road 4 is silent and road 0 has the attack
    // siren.
    const Case cases[] = {{1, "siren1"}, {2, "siren2"}, {3, "siren1"}, {4, nullptr},
                          {5, "siren1"}, {6, "siren2"}, {7, "siren1"}, {0, "sirenAttack"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        MonsterLevel lv(around(40, 0));
        ASSERT_TRUE(lv.loaded);
        lv.m->Road = c.road;
        lv.frame();
        auto* siren = lv.obj("monster").getComponent<AudioSource>();
        EXPECT_EQ(siren->isPlaying(), c.clip != nullptr);
        if (c.clip) {
            ASSERT_NE(siren->clip(), nullptr);
            EXPECT_EQ(siren->clip()->assetName(), c.clip);
            // Halfway through, the position should be near half the length; a siren restarted on
            // each frame would stay near zero. Another half plus 0.1 s passes the end, so a
            // position back under 0.3 of the length, still playing, means it began again.
            const float length = siren->clip()->length();
            lv.seconds(length * 0.5f);
            EXPECT_GT(siren->time(), 0.3f * length);  // not restarted while it plays
            lv.seconds(length * 0.5f + 0.1f);
            EXPECT_TRUE(siren->isPlaying());  // again, back to back
            EXPECT_LT(siren->time(), 0.3f * length);
        }
    }
}

TEST(Ai_Sirenna, HuntsThePlayerOnRoadZero) {
    // At speed 6 the monster covers at most 9 in 1.5 s, which leaves it 11 from the player.
    // Closeness therefore has no part in this, and the limit of 4 allows for the time it takes to
    // get up to speed.
    MonsterLevel lv(around(20, 90), 6);
    ASSERT_TRUE(lv.loaded);
    lv.m->Road = 0;
    lv.seconds(1.5f);
    const vec3 p = lv.obj("monster").transform().position();
    EXPECT_GT(p.x, 4);  // heading for the player at (20, 1, 0)
}

TEST(Ai_Sirenna, TakesNoPartInAPeacefulRun) {
    // At a distance of 3 an ordinary run would catch and kill at once, so the unchanged player and
    // screen show that the monster is out of play. The frame rate target is still set to 300, as
    // in an ordinary run.
    MonsterLevel lv(around(3, 0), 6, "", "", /*peaceful=*/true);
    ASSERT_TRUE(lv.loaded);
    lv.seconds(3);
    EXPECT_FALSE(lv.obj("monster").activeSelf());
    EXPECT_FALSE(lv.scream->screamer);
    EXPECT_FALSE(lv.obj("deathScreen").activeSelf());
    EXPECT_EQ(lv.e->time().targetFrameRate, 300);
}

TEST(Ai_Sirenna, TheTelevisionScrolls) {
    MonsterLevel lv(around(40, 0));
    ASSERT_TRUE(lv.loaded);
    auto* tv = lv.e->assets().get<Material>("tvTest").get();
    // The first frame leaves the offset at 1, and each later one adds 4 * kDt, about 0.067.
    lv.frame();
    EXPECT_EQ(tv->mainTextureOffset(), vec2(0, 1));
    lv.frame();
    EXPECT_NEAR(tv->mainTextureOffset().y, 1 + 4 * kDt, 1e-5);
}

// ---------------------------------------------------------------------------------------
// The lamps follow the siren: smouldering while silent, steady on a patrol siren, strobing
// on the hunt.

TEST(SirenLamps, FollowWhatTheSirenPlays) {
    // The ranges are headIntensity 2 times the factors noted below: 2 * 0.6 = 1.2 when silent, 2 *
    // 1 = 2 on patrol, and from 2 * 0.5 = 1 to 2 * 1.6 = 3.2 on the hunt. Equal low and high
    // values mean a steady light.
    struct Case {
        int road;
        float low, high;  // the head light's range of intensity over a second
    };
    // headIntensity 2: silent 0.6, patrol 1, hunting between 0.5 and 1.6.
    for (const Case& c : {Case{4, 1.2f, 1.2f}, Case{1, 2, 2}, Case{0, 1, 3.2f}}) {
        SCOPED_TRACE(c.road);
        // The scene gives the Light an intensity of 0, so whatever is measured was written by
        // SirenLamps.
        MonsterLevel lv(around(40, 0), 0, "", R"(,
  {"id": "lamps", "parent": "#monster",
   "components": [{"type": "Light", "intensity": 0},
                  {"type": "SirenLamps", "siren": "#monster:AudioSource",
                   "hunt": "asset:clip/sirenAttack", "lamp": "asset:material/tvTest",
                   "headLight": "#lamps:Light", "headIntensity": 2}]})");
        ASSERT_TRUE(lv.loaded);
        lv.frame();
        lv.m->Road = c.road;
        auto* light = lv.obj("lamps").getComponent<Light>();
        // The extremes start the wrong way round, so the first sample replaces both. Sampling
        // sixty frames covers a full second, enough for the strobe to touch both of its ends.
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 60; ++i) {
            lv.frame();
            lo = std::min(lo, light->intensity);
            hi = std::max(hi, light->intensity);
        }
        EXPECT_NEAR(lo, c.low, 1e-4f);
        EXPECT_NEAR(hi, c.high, 1e-4f);
    }
}

}  // namespace
}  // namespace nw
