// The twelve carried items: busy checks, hand poses, the three physics handlings, take and
// drop by key and by button, the throw pulse and the fall-out return.
#include <algorithm>
#include <optional>

#include "tests/game/items/items_fixture.h"

namespace nw::test {
namespace {

// Compares by angle because q and -q stand for the same rotation, so equal rotations can differ in
// every component.
bool sameRotation(const quat& a, const quat& b) {
    return angleBetween(a, b) < 0.1f;
}

// What one item must do, written independently of the scene table. An empty pose means that the
// item keeps the world rotation it had before the take.
struct MemberRow {
    const char* id;
    ItemHandling handling;
    std::optional<vec3> pose;
    std::vector<const char*> busy;  // items whose being in the hand blocks a take
};

// The busy lists repeat the references of itemDefs as object ids; their order does not matter, as
// they are only searched. Handling B covers autokey, kran and secator, C covers key2 alone, and
// the rest are A. The stone is the one row without a pose.
const MemberRow kMembers[] = {
    {"key",
     ItemHandling::A,
     vec3(202, -65, -75),
     {"bolt", "stone", "electro", "canistra", "autokey", "mont"}},
    {"autokey",
     ItemHandling::B,
     vec3(55, 135, 115),
     {"key", "stone", "electro", "canistra", "bolt", "mont"}},
    {"bolt",
     ItemHandling::A,
     vec3(-44, -63, -138),
     {"key", "stone", "electro", "canistra", "autokey", "mont"}},
    {"canistra",
     ItemHandling::A,
     vec3(18, 229, 11),
     {"key", "stone", "bolt", "electro", "autokey", "mont"}},
    {"electro",
     ItemHandling::A,
     vec3(10, -106, 17),
     {"key", "stone", "bolt", "canistra", "autokey", "mont"}},
    {"mont",
     ItemHandling::A,
     vec3(-2.897f, 162, 12.788f),
     {"key", "stone", "electro", "canistra", "autokey", "bolt"}},
    {"stone",
     ItemHandling::A,
     std::nullopt,
     {"key", "bolt", "electro", "canistra", "autokey", "mont"}},
    {"canistra2", ItemHandling::A, vec3(18, 229, 11), {"lopata", "key2", "secator", "kran"}},
    {"key2", ItemHandling::C, vec3(202, -65, -75), {"kran", "secator", "lopata", "canistra2"}},
    {"kran",
     ItemHandling::B,
     vec3(-2.859f, -297.89f, -105.969f),
     {"lopata", "secator", "key2", "canistra2"}},
    {"lopata",
     ItemHandling::A,
     vec3(-67.554f, 238.73f, 156.591f),
     {"kran", "secator", "key2", "canistra2"}},
    {"secator",
     ItemHandling::B,
     vec3(47.915f, -135.946f, 36.899f),
     {"lopata", "kran", "key2", "canistra2"}},
};

// Tries all 12 * 12 = 144 pairs. The pairs of an item with itself are included: its own id is not
// in its busy list, so it is still offered. Items of the other chapter must not block either.
TEST(CarriedItem, BusyCheckOfEveryMemberReadsItsOwnChapterGroupOnly) {
    ItemLevel lv;
    // key2 is not offered before the rope is cut, so without this flag its rows would fail for a
    // reason that has nothing to do with busy hands.
    lv.get<verevka>("rope").StartKey = true;
    for (const MemberRow& row : kMembers) {
        for (const ItemDef& other : itemDefs()) {
            lv.hideAll();
            lv.hint.ghost = false;
            for (const ItemDef& d : itemDefs()) lv.item(d.id).takeDrop = false;
            // Only the flag is set, without TakeBolt and without a frame, so nothing is parented
            // to the hand and the next pair starts from a clean state after the resets above.
            lv.item(other.id).takeDrop = true;
            lv.enter(row.id);
            // The string_view makes the search compare text. With a plain const char* it would
            // compare addresses, and equal ids could be missed.
            const bool blocked =
                std::count(row.busy.begin(), row.busy.end(), std::string_view(other.id)) > 0;
            // The outcomes exclude each other: a blocked entry raises the hands-busy cue and shows
            // no button, a free one shows the take button and the key hint and leaves the cue
            // down.
            EXPECT_EQ(lv.hint.ghost, blocked) << row.id << " with " << other.id << " in hand";
            EXPECT_EQ(lv.takeBtn(row.id).enabled(), !blocked) << row.id << " / " << other.id;
            EXPECT_EQ(lv.hintE(row.id).enabled(), !blocked) << row.id << " / " << other.id;
            lv.leave(row.id);
            EXPECT_FALSE(lv.hint.ghost);
            EXPECT_FALSE(lv.takeBtn(row.id).enabled());
        }
    }
}

TEST(CarriedItem, EveryMemberHoldsInItsPoseAndReleasesByItsHandling) {
    for (const MemberRow& row : kMembers) {
        // A level for each member keeps an item taken earlier out of the hand.
        ItemLevel lv;
        CarriedItem& it = lv.item(row.id);
        Transform& t = lv.obj(row.id).transform();
        Transform& hand = lv.obj("hand").transform();
        Rigidbody& body = lv.get<Rigidbody>(row.id);
        EXPECT_EQ(it.handling(), row.handling) << row.id;
        // Lying: A is dynamic and detached; B is held kinematic in its authored place.
        lv.frames(2);
        if (row.handling == ItemHandling::A) {
            EXPECT_EQ(t.parent(), nullptr) << row.id;
            EXPECT_FALSE(body.isKinematic()) << row.id;
        } else {
            // B and C both stay on the shelf, but only B is required to be kinematic there.
            EXPECT_EQ(t.parent(), &lv.obj("shelf").transform()) << row.id;
            if (row.handling == ItemHandling::B) {
                EXPECT_TRUE(body.isKinematic()) << row.id;
            }
        }
        // Has to be read before the take: the stone has no hand pose, and this is the rotation it
        // must still have in the hand.
        const quat lyingRotation = t.rotation();

        it.TakeBolt();
        lv.frames(2);
        EXPECT_EQ(t.parent(), &hand) << row.id;
        EXPECT_FALSE(body.detectCollisions()) << row.id;
        // Collisions are off in the hand for every handling, but the kinematic state is left
        // unchecked for C.
        if (row.handling != ItemHandling::C) {
            EXPECT_TRUE(body.isKinematic()) << row.id;
        }
        if (row.pose) {
            EXPECT_TRUE(sameRotation(t.localRotation(), eulerToQuat(*row.pose))) << row.id;
        } else {
            EXPECT_TRUE(sameRotation(t.rotation(), lyingRotation)) << row.id;  // the stone
        }
        // The item is parented within two frames but may need longer to reach the hand, so its
        // position is checked only after two more seconds.
        lv.seconds(2.0f);
        EXPECT_LT(glm::distance(t.position(), hand.position()), 0.01f) << row.id;

        // After a drop all three handlings end alike, detached, dynamic and colliding. B does not
        // go back to the kinematic state in which it lay on the shelf.
        it.DropBolt();
        lv.frame();
        EXPECT_EQ(t.parent(), nullptr) << row.id;
        EXPECT_FALSE(body.isKinematic()) << row.id;
        EXPECT_TRUE(body.detectCollisions()) << row.id;
    }
}

TEST(CarriedItem, TakeAndDropExtrasOfTheMembers) {
    struct Row {
        const char* id;
        float takeScale, dropScale;  // 0: unchanged
    } rows[] = {{"canistra", 0.05f, 1},
                {"canistra2", 0.05f, 1},
                {"lopata", 0.8f, 20},
                {"mont", 0.15f, 2},
                {"key", 0, 0}};
    for (const Row& r : rows) {
        ItemLevel lv;
        Transform& t = lv.obj(r.id).transform();
        lv.item(r.id).TakeBolt();
        // A drop does not restore the authored scale of 1: the lopata goes from 1 to 0.8 in the
        // hand and to 20 when dropped. For the key both columns are 0, so 1 is expected each time.
        EXPECT_FLOAT_EQ(t.localScale().x, r.takeScale ? r.takeScale : 1.0f) << r.id;
        lv.frames(3);
        lv.item(r.id).DropBolt();
        EXPECT_FLOAT_EQ(t.localScale().y, r.dropScale ? r.dropScale : 1.0f) << r.id;
    }

    ItemLevel lv;
    // The electrical part and the car key set their world rotation at a take.
    lv.obj("electro").transform().setEulerAngles({30, 10, 5});
    lv.item("electro").TakeBolt();
    // Checked before any frame runs, because the hand pose of this item is a different, local
    // rotation that shows up once it is held. The odd starting angles make sure the result comes
    // from the take.
    EXPECT_TRUE(sameRotation(lv.obj("electro").transform().rotation(), eulerToQuat({0, 90, 0})));
    lv.item("electro").DropBolt();
    // The crowbar marks all three boards, the bolt the chain.
    lv.item("mont").TakeBolt();
    EXPECT_TRUE(lv.get<Doski>("board0").Montbool && lv.get<Doski1>("board1").Montbool &&
                lv.get<Doski2>("board2").Montbool);
    lv.item("mont").DropBolt();
    EXPECT_FALSE(lv.get<Doski>("board0").Montbool || lv.get<Doski1>("board1").Montbool ||
                 lv.get<Doski2>("board2").Montbool);
    lv.item("bolt").TakeBolt();
    EXPECT_TRUE(lv.get<cepo4ka>("chain").bolt);
    lv.item("bolt").DropBolt();
    EXPECT_FALSE(lv.get<cepo4ka>("chain").bolt);
    // The crank and the shears carry takeKran from a take to the next drop.
    for (const char* id : {"kran", "secator"}) {
        // takeKran is read through each concrete type, hence the two lookups. The std::string
        // makes the comparison one of text and not of pointers.
        lv.item(id).TakeBolt();
        EXPECT_TRUE(id == std::string("kran") ? lv.get<podborKran>(id).takeKran
                                              : lv.get<podborSecator>(id).takeKran);
        lv.item(id).DropBolt();
        EXPECT_FALSE(id == std::string("kran") ? lv.get<podborKran>(id).takeKran
                                               : lv.get<podborSecator>(id).takeKran);
    }
    // The chapter-two key floats in the hand without gravity and gets it back at a drop.
    lv.item("key2").TakeBolt();
    EXPECT_FALSE(lv.get<Rigidbody>("key2").useGravity());
    lv.item("key2").DropBolt();
    EXPECT_TRUE(lv.get<Rigidbody>("key2").useGravity());
    EXPECT_FALSE(lv.get<Rigidbody>("key2").isKinematic());
}

// One press of "e" must not both take and drop. The flag sitPC separates the two: it is still
// false in the frame of the take and turns true in the next, and only then does the key drop the
// item.
TEST(CarriedItem, KeyboardTakeNeverDropsInTheSameFrame) {
    ItemLevel lv;
    lv.hideAll();
    CarriedItem& key = lv.item("key");
    lv.enter("key");
    ASSERT_TRUE(lv.hintE("key").enabled());
    lv.pressDuringNextFrame("e");
    EXPECT_TRUE(key.takeDrop);
    EXPECT_FALSE(key.sitPC);
    EXPECT_TRUE(lv.dropBtn("key").enabled());
    EXPECT_FALSE(lv.takeBtn("key").enabled());
    EXPECT_FALSE(lv.hintE("key").enabled());
    // The key is released before the next frame, so the tap further down counts as a new press.
    lv.e.input().keyEvent("e", false);
    lv.frame();
    EXPECT_TRUE(key.sitPC);
    EXPECT_TRUE(key.takeDrop);
    // Holding "e" does nothing more; the next press drops.
    lv.tap("e");
    EXPECT_FALSE(key.takeDrop);
    EXPECT_TRUE(key.pulsing());
    EXPECT_FALSE(lv.dropBtn("key").enabled());
    EXPECT_FALSE(key.sitPC);
    // The hint is hidden now, so "e" does not take it again.
    lv.tap("e");
    EXPECT_FALSE(key.takeDrop);
}

// The button does not wait for sitPC as the key does. No frame passes between the take and the
// click, and the drop still goes through.
TEST(CarriedItem, DropButtonWorksInTheFrameOfTheTake) {
    ItemLevel lv;
    CarriedItem& key = lv.item("key");
    key.TakeBolt();
    lv.get<Button>("key_drop").click();
    EXPECT_FALSE(key.takeDrop);
    EXPECT_TRUE(key.pulsing());
    EXPECT_EQ(key.sound, 1);
}

// The field sound counts the drops since the last take: 0 after a take, 1 after the first drop,
// which plays the clip, and 2 after a second one, which stays silent.
TEST(CarriedItem, DropSoundPlaysOncePerTake) {
    ItemLevel lv;
    CarriedItem& key = lv.item("key");
    AudioSource& src = lv.get<AudioSource>("key");
    key.TakeBolt();
    lv.frame();
    key.DropBolt();
    EXPECT_EQ(src.playingOneShots(), 1);
    lv.seconds(0.5f);
    // The first clip may or may not have ended after half a second, so the silent drop is compared
    // with this count and not with a fixed number.
    const int ringing = src.playingOneShots();
    key.DropBolt();  // a second drop: silent, but a new pulse
    EXPECT_EQ(key.sound, 2);
    EXPECT_TRUE(key.pulsing());
    EXPECT_EQ(src.playingOneShots(), ringing);
    key.TakeBolt();
    EXPECT_EQ(key.sound, 0);
}

// The pulse lasts a fixed time, so the number of impulses follows the frame rate: 0.2 * 60 = 12 at
// 60 frames a second and 0.2 * 30 = 6 at 30, each within one.
TEST(CarriedItem, ThrowPulseGivesOneImpulsePerFrameFor0_2s) {
    for (float fps : {60.0f, 30.0f}) {
        ItemLevel lv(1.0f / fps);
        CarriedItem& stone = lv.item("stone");
        stone.TakeBolt();
        lv.seconds(1.0f);
        stone.DropBolt();
        int impulses = 0;
        for (int i = 0; i < fps; ++i) {
            // Read before the frame runs, so the frame right after the drop is counted too. The
            // loop covers one second, well past the end of the pulse.
            if (stone.pulsing()) ++impulses;
            lv.frame();
        }
        EXPECT_NEAR(impulses, 0.2f * fps, 1.0f) << fps;
        EXPECT_FALSE(stone.pulsing());
        // Thrown along the hand point's forward.
        const vec3 fwd = lv.obj("hand").transform().forward();
        const vec3 moved =
            lv.obj("stone").transform().position() - lv.obj("hand").transform().position();
        // Height is left out of both vectors, so the fall of the stone does not affect the result,
        // only its travel along the hand's forward.
        EXPECT_GT(glm::dot(vec3(moved.x, 0, moved.z), vec3(fwd.x, 0, fwd.z)), 0.3f) << fps;
    }
}

// A pause that comes within the throw (time stands still, frames go on) adds nothing to
// it: the item lands where it would have without the pause.
TEST(CarriedItem, APauseDuringTheThrowDoesNotStrengthenIt) {
    vec3 landed[2];
    // The first run is the undisturbed throw and the second the paused one; the flag doubles as
    // the index into landed.
    for (int paused : {0, 1}) {
        ItemLevel lv;
        CarriedItem& stone = lv.item("stone");
        stone.TakeBolt();
        lv.seconds(1.0f);
        stone.DropBolt();
        // One frame of the pulse passes first, so the pause falls inside the throw and not before
        // it.
        lv.frame();
        if (paused) {
            lv.e.time().timeScale = 0;
            // 120 frames are far more than the roughly 12 of a whole pulse. If paused frames added
            // impulses, the stone would land clearly farther away.
            for (int i = 0; i < 120; ++i) lv.frame();
            lv.e.time().timeScale = 1;
        }
        // Both runs get the same amount of game time after the drop, which makes the two positions
        // comparable.
        lv.seconds(1.0f);
        EXPECT_FALSE(stone.pulsing());
        landed[paused] = lv.obj("stone").transform().position();
    }
    EXPECT_LT(glm::length(landed[1] - landed[0]), 0.05f)
        << landed[0].x << " " << landed[0].z << " / " << landed[1].x << " " << landed[1].z;
}

TEST(CarriedItem, OverlappingVolumesLetTwoItemsIntoTheHand) {
    ItemLevel lv;
    lv.hideAll();
    // The hands are checked on entry only. Both volumes are entered while they are empty, so both
    // items are offered, and taking the key does not withdraw the bolt's button.
    lv.enter("key");
    lv.enter("bolt");
    EXPECT_TRUE(lv.takeBtn("key").enabled() && lv.takeBtn("bolt").enabled());
    lv.get<Button>("key_take").click();
    lv.get<Button>("bolt_take").click();
    lv.frames(2);
    EXPECT_TRUE(lv.item("key").takeDrop && lv.item("bolt").takeDrop);
    // Leaving either volume clears the hands-busy cue, whichever raised it.
    lv.enter("stone");
    EXPECT_TRUE(lv.hint.ghost);
    lv.leave("key");
    EXPECT_FALSE(lv.hint.ghost);
}

TEST(CarriedItem, FallOutReturnsTheItemToTheHandWithOnlyItsDropButton) {
    ItemLevel lv;
    lv.hideAll();
    podborKran& kran = lv.get<podborKran>("kran");
    kran.TakeBolt();
    lv.frames(2);
    kran.DropBolt();  // comod true: non-kinematic from now on
    lv.frames(30);
    ASSERT_FALSE(kran.takeDrop);
    // Kept to show that the return is not a full take: TakeBolt would set the count back to 0,
    // while the return leaves it as the drop did.
    const int sound = kran.sound;
    lv.obj("kran").transform().setPosition({0, -6, 40});
    lv.frame();
    EXPECT_TRUE(kran.takeDrop);
    EXPECT_TRUE(lv.dropBtn("kran").enabled());
    EXPECT_FALSE(lv.takeBtn("kran").enabled());
    EXPECT_FALSE(kran.sitPC);
    EXPECT_FALSE(kran.takeKran);  // the well refuses it until a real take
    EXPECT_EQ(kran.sound, sound);
    // The flags and buttons change in the frame of the return; the parent is checked after a few
    // more frames.
    lv.frames(3);
    EXPECT_EQ(lv.obj("kran").transform().parent(), &lv.obj("hand").transform());
    EXPECT_FALSE(lv.get<Rigidbody>("kran").isKinematic());  // comod stays true
    // Only the drop button drops it: "e" is not armed.
    lv.tap("e");
    EXPECT_TRUE(kran.takeDrop);
    lv.get<Button>("kran_drop").click();
    EXPECT_FALSE(kran.takeDrop);
}

// The busy check comes before the rope check. With free hands an uncut rope means no reaction at
// all, but with the lopata in hand the cue shows even though the key could not be taken yet.
TEST(podborKey2, OfferedOnlyOnceTheRopeIsCut) {
    ItemLevel lv;
    lv.hideAll();
    lv.enter("key2");
    EXPECT_FALSE(lv.takeBtn("key2").enabled());
    EXPECT_FALSE(lv.hint.ghost);  // nothing at all
    lv.leave("key2");
    lv.item("lopata").takeDrop = true;
    lv.enter("key2");
    EXPECT_TRUE(lv.hint.ghost);  // busy is still told
    lv.leave("key2");
    lv.item("lopata").takeDrop = false;
    lv.get<verevka>("rope").StartKey = true;
    lv.enter("key2");
    EXPECT_TRUE(lv.takeBtn("key2").enabled());
}

// What decides is whether the stone's take button is visible, not whether the stone is in the
// hand: no take happens in this test, and hiding the button is enough to let the grate break.
TEST(podborStone, BreaksTheGrateOnEachEntryWhileItsTakeButtonIsHidden) {
    ItemLevel lv;
    lv.hideAll();
    podborStone& stone = lv.get<podborStone>("stone");
    Collider& grate = lv.get<BoxCollider>("grate");
    PhysicsSystem& physics = *physicsOf(lv.e);
    // The scene does not mark the bars kinematic, yet they must be so after the first frame, or
    // they would fall before the stone arrives.
    for (const char* b : {"bar0", "bar1", "bar2", "bar3"})
        EXPECT_TRUE(lv.get<Rigidbody>(b).isKinematic());

    lv.takeBtn("stone").setEnabled(true);
    stone.onTriggerEnter(grate);
    EXPECT_TRUE(lv.get<Rigidbody>("bar0").isKinematic());
    EXPECT_FALSE(lv.get<AudioSource>("grate").isPlaying());

    lv.takeBtn("stone").setEnabled(false);
    stone.onTriggerEnter(grate);
    EXPECT_TRUE(lv.get<AudioSource>("grate").isPlaying());
    for (const char* b : {"bar0", "bar1", "bar2", "bar3"}) {
        EXPECT_FALSE(lv.get<Rigidbody>(b).isKinematic()) << b;
        // The freed bars must also stop colliding with the player's body, so that the debris does
        // not block the way.
        EXPECT_TRUE(physics.collisionIgnored(lv.body, lv.get<BoxCollider>(b))) << b;
    }
    // Each further entry releases the bars again.
    lv.get<Rigidbody>("bar2").setKinematic(true);
    // The first break does not disarm the stone: a bar made kinematic again is freed by the next
    // entry.
    stone.onTriggerEnter(grate);
    EXPECT_FALSE(lv.get<Rigidbody>("bar2").isKinematic());
}

TEST(CarriedItem, CanistersLogTheTerrain) {
    ItemLevel lv;
    Collider& terrain = *lv.obj("terrain").getComponent<Collider>();
    lv.item("canistra").onTriggerEnter(terrain);
    lv.item("canistra2").onTriggerEnter(terrain);
    // The key is the counter-example: it meets the same collider and must log nothing, so the
    // count stays at the two lines of the canisters.
    lv.item("key").onTriggerEnter(terrain);
    EXPECT_EQ(std::count(lv.e.log().lines().begin(), lv.e.log().lines().end(), "сыы"), 2);
}

}  // namespace
}  // namespace nw::test
