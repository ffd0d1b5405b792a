// The candy, the pizza notice, the chain, the boards and the rope.
#include <algorithm>

#include "tests/game/items/items_fixture.h"

namespace nw::test {
namespace {

TEST(takeScript, CandyVanishes0_7sAfterTheFirstTake) {
    ItemLevel lv;
    takeScript& candy = lv.get<takeScript>("candy");
    lv.enter("candy");
    EXPECT_TRUE(lv.obj("candyTake").activeSelf());
    EXPECT_TRUE(lv.get<Image>("candyTake").enabled());
    candy.takes();
    EXPECT_FALSE(lv.get<Image>("candyTake").enabled());
    EXPECT_TRUE(lv.obj("candyTake").activeSelf());  // the control itself stays
    EXPECT_EQ(lv.fp.mapActiv, 1.0f);
    lv.seconds(0.3f);
    candy.takes();  // a second take does not put the end off
    // Brings the total to 0.65 s since the first take, just short of 0.7 s; the next 0.1 s makes
    // it 0.75 s. If the second take restarted the wait, the candy would last until 1.0 s and the
    // final check would fail.
    lv.seconds(0.35f);
    EXPECT_TRUE(lv.obj("candy").activeSelf());
    lv.seconds(0.1f);
    EXPECT_FALSE(lv.obj("candy").activeSelf());
}

TEST(pizza, NoticeFadesOverASecondAndReentryRestoresIt) {
    ItemLevel lv;
    pizza& p = lv.get<pizza>("pizzaZone");
    Text& text = lv.get<Text>("pizzaText");
    // A grey, mostly transparent colour that differs from the white set on entry, so a write made
    // before the first entry would show up.
    text.setColor(Color(0.2f, 0.2f, 0.2f, 0.3f));
    lv.seconds(0.5f);
    EXPECT_EQ(text.color(), Color(0.2f, 0.2f, 0.2f, 0.3f));  // untouched before the first entry
    lv.enter("pizzaZone");
    // Three times the length of the fade, which shows that no fade runs while the player stays
    // inside.
    lv.seconds(3.0f);
    EXPECT_EQ(text.color(), Color(1, 1, 1, 1));
    lv.leave("pizzaZone");
    lv.seconds(0.5f);
    EXPECT_NEAR(text.color().a, 0.5f, 0.02f);
    lv.enter("pizzaZone");
    // Re-entry in mid-fade puts alpha back to 1 from about 0.5 and clears ghost. The second that
    // follows would bring the text down to 0 if the old fade were still running.
    EXPECT_EQ(p.alpha, 1.0f);
    EXPECT_FALSE(p.ghost);
    lv.seconds(1.0f);
    EXPECT_EQ(text.color().a, 1.0f);
    lv.leave("pizzaZone");
    lv.seconds(1.1f);
    EXPECT_FALSE(p.ghost);
    EXPECT_LE(p.alpha, 0.0f);
    EXPECT_GT(p.alpha, -0.05f);  // stops at the first frame at or below 0
}

TEST(cepo4ka, ChainGivesWayOnlyToAnEntryWithTheBolt) {
    ItemLevel lv;
    cepo4ka& chain = lv.get<cepo4ka>("chain");
    lv.enter("chain");
    EXPECT_TRUE(lv.obj("chainLinks").activeSelf());
    // Taking the bolt while inside does nothing until the next entry.
    lv.item("bolt").TakeBolt();
    lv.frame();
    EXPECT_TRUE(lv.obj("chainLinks").activeSelf());
    lv.item("bolt").DropBolt();
    lv.enter("chain");
    EXPECT_TRUE(lv.obj("chainLinks").activeSelf());  // dropped before walking in
    lv.item("bolt").TakeBolt();
    // The bolt is in hand here, so the collider passed in is the only thing that can hold the
    // chain back. The handler is called directly to choose that collider.
    chain.onTriggerEnter(lv.get<BoxCollider>("grate"));  // not the camera
    EXPECT_TRUE(lv.obj("chainLinks").activeSelf());
    lv.enter("chain");
    EXPECT_FALSE(lv.obj("chainLinks").activeSelf());
    EXPECT_FALSE(lv.get<Rigidbody>("chainLock").isKinematic());
    EXPECT_FALSE(lv.get<BoxCollider>("chain").enabled());
    EXPECT_TRUE(lv.get<AudioSource>("chain").isPlaying());
}

TEST(Doski, BoardsComeOffOnlyWithTheCrowbarAndTheThirdReleasesTheDoor) {
    ItemLevel lv;
    openDoor& door = lv.get<openDoor>("door");
    // The first two boards go out of number order, so the door's release can't hang on board0
    // coming off first.
    const char* boards[] = {"board1", "board0", "board2"};
    auto loose = [&](const char* id) { return !lv.get<Rigidbody>(id).isKinematic(); };

    lv.enter("board0");
    lv.frame();
    EXPECT_FALSE(loose("board0"));
    // Counts whole log lines equal to this text: one entry without a tool logs it once, and the
    // extra frame adds no repeat.
    EXPECT_EQ(std::count(lv.e.log().lines().begin(), lv.e.log().lines().end(), "доска"), 1);
    // Holding some other item must not count as holding the crowbar.
    lv.item("key").TakeBolt();
    lv.enter("board0");
    EXPECT_FALSE(loose("board0"));
    lv.item("key").DropBolt();

    lv.item("mont").TakeBolt();
    lv.enter(boards[0]);
    lv.enter(boards[1]);
    lv.frames(2);
    EXPECT_TRUE(loose("board0") && loose("board1"));
    EXPECT_TRUE(door.doskiOn);
    // A loosened board leaves the door's hierarchy, so it no longer moves with the door, while the
    // board still nailed on stays its child.
    EXPECT_EQ(lv.obj("board0").transform().parent(), nullptr);
    EXPECT_EQ(lv.obj("board2").transform().parent(), &lv.obj("door").transform());
    lv.enter(boards[2]);
    lv.frame();
    EXPECT_FALSE(door.doskiOn);
    // Knocked away along its forward axis, and its creak silenced a second later.
    lv.seconds(1.1f);
    EXPECT_EQ(lv.get<AudioSource>("board2").volume(), 0.0f);
    EXPECT_GT(lv.obj("board2").transform().position().z - 80.3f, 0.05f);
}

TEST(verevka, ShearsCutTheRope0_4sAfterEntryAndElseTheIconsFade) {
    ItemLevel lv;
    verevka& rope = lv.get<verevka>("rope");
    Image& icon = lv.get<Image>("ropeIcon");
    lv.enter("rope");
    EXPECT_EQ(icon.color().a, 1.0f);
    lv.leave("rope");
    lv.seconds(0.5f);
    EXPECT_NEAR(lv.get<Image>("ropeCross").color().a, 0.5f, 0.02f);
    // 1.5 s after leaving, the one-second fade is over, so ghost is down before the second entry.
    lv.seconds(1.0f);
    EXPECT_FALSE(rope.ghost);

    // Sets an exact zero, whatever the fade left, so the check after the next entry catches even a
    // brief showing of the icon.
    icon.setColor(Color(1, 1, 1, 0));
    lv.item("secator").TakeBolt();
    lv.enter("rope");
    EXPECT_EQ(icon.color().a, 0.0f);  // no icons with the shears
    EXPECT_TRUE(lv.get<AudioSource>("rope").isPlaying());
    // 0.35 s is just before the cut at 0.4 s, and the next step reaches 0.45 s, just after it.
    lv.seconds(0.35f);
    EXPECT_FALSE(rope.StartKey);
    lv.seconds(0.1f);
    EXPECT_TRUE(rope.StartKey);
    EXPECT_FALSE(lv.obj("rope").activeSelf());
    EXPECT_FALSE(lv.obj("ropeEnd").activeSelf());
    EXPECT_TRUE(lv.item("secator").takeDrop);  // the shears stay in the hand
}

}  // namespace
}  // namespace nw::test
