// Chapter two's obstacles: the well that takes the crank, and the mound dug away with the
// shovel.
#include <gtest/gtest.h>

#include "game/items/podbor.h"
#include "game/world/Well.h"
#include "game/world/bugor.h"
#include "tests/game/chapter2/chapter2_level.h"

namespace nw::test {
namespace {

struct ObstacleLevel : Level {
    ObstacleLevel() : Level(chapter2Level()) {
        well = &get<Well>("well");
        mound = &get<bugor>("mound");
        crank = &get<podborKran>("kran");
        shovel = &get<podborLopata>("lopata");
        frame();
    }
    Image& img(const char* id) { return get<Image>(id); }

    Well* well = nullptr;
    bugor* mound = nullptr;
    podborKran* crank = nullptr;
    podborLopata* shovel = nullptr;
};

// What the crank in the hand makes of an entry into the well's volume.
TEST(Well, FitsTheCrankOnlyWhenItWasTakenIntoTheHand) {
    enum class Hand { Empty, Shovel, Taken, FellBack };
    struct Case {
        const char* what;
        Hand hand;
        bool fits;
    };
    const Case cases[] = {
        {"empty hand", Hand::Empty, false},
        {"the shovel", Hand::Shovel, false},
        {"the crank, taken", Hand::Taken, true},
        // The fall-out return puts an item into the hand without its take: takeKran stays
        // false and the well refuses the crank.
        {"the crank, back from a fall", Hand::FellBack, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObstacleLevel lv;
        if (c.hand == Hand::Shovel) lv.shovel->TakeBolt();
        if (c.hand == Hand::Taken) lv.crank->TakeBolt();
        if (c.hand == Hand::FellBack) lv.obj("kran").transform().setPosition({0, -6, 40});
        lv.obj("cam").transform().setPosition(kAtWell + vec3(0, 0, -3));  // just outside
        lv.seconds(1.5f);  // the item settles at the hand point
        if (c.hand == Hand::FellBack) {
            ASSERT_TRUE(lv.crank->takeDrop);
        }
        const vec3 held = lv.obj("kran").transform().position();
        lv.moveTo("cam", kAtWell);

        EXPECT_EQ(lv.obj("mountedKran").activeSelf(), c.fits);
        EXPECT_EQ(lv.get<AudioSource>("well").isPlaying(), c.fits);
        EXPECT_EQ(lv.img("kranImg").enabled(), !c.fits);
        EXPECT_EQ(lv.img("kranCrest").enabled(), !c.fits);
        EXPECT_FLOAT_EQ(lv.well->alpha, 1);  // shown in every case, hidden again when fitted
        EXPECT_FLOAT_EQ(lv.img("kranImg").color().a, 1);
        if (c.fits) {
            EXPECT_FALSE(lv.obj("kran").activeSelf());
            EXPECT_EQ(lv.obj("kran").transform().parent(), nullptr);
            // Detached where it was, at the hand point (which carried it three units on).
            EXPECT_NEAR(glm::distance(lv.obj("kran").transform().position(), held), 3, 0.05f);
            EXPECT_NEAR(glm::distance(lv.obj("kran").transform().position(),
                                      lv.obj("hand").transform().position()),
                        0, 0.05f);
            EXPECT_FALSE(lv.crank->takeKran);
            EXPECT_FALSE(lv.crank->takeDrop);
            EXPECT_FALSE(lv.img("kran_drop").enabled());
        } else {
            EXPECT_TRUE(lv.obj("kran").activeSelf());
            EXPECT_EQ(lv.obj("kran").transform().parent() != nullptr,
                      c.hand == Hand::Taken || c.hand == Hand::FellBack);
        }
    }
}

TEST(Well, FittingRunsTheWheelSoundAndTheThreeAnimations) {
    ObstacleLevel lv;
    lv.crank->TakeBolt();
    lv.frame();
    lv.obj("cam").transform().setPosition(kAtWell);
    // Frame by frame until the entry has been reported.
    for (int i = 0; i < 5 && !lv.obj("mountedKran").activeSelf(); ++i) lv.frame();
    ASSERT_TRUE(lv.obj("mountedKran").activeSelf());
    auto& src = lv.get<AudioSource>("well");
    EXPECT_EQ(src.playingOneShots(), 0);
    lv.frame();
    EXPECT_EQ(lv.get<Animator>("wheel").currentState(), "trig1");
    EXPECT_EQ(lv.get<Animator>("bucket").currentState(), "trig2");
    EXPECT_EQ(lv.get<Animator>("waterObj").currentState(), "trig3");
    lv.seconds(0.05f);
    EXPECT_EQ(src.playingOneShots(), 0);
    lv.seconds(0.07f);
    EXPECT_EQ(src.playingOneShots(), 1);  // the wheel, 0.1 s after the fitting

    // Leaving and coming back shows nothing and repeats nothing.
    lv.moveTo("cam", kAway);
    lv.seconds(1.2f);
    lv.moveTo("cam", kAtWell);
    EXPECT_FALSE(lv.img("kranImg").enabled());
    EXPECT_FALSE(lv.img("kranCrest").enabled());
    lv.seconds(0.3f);
    EXPECT_EQ(src.playingOneShots(), 1);
}

TEST(Well, HintFadesAfterLeavingWithoutTheCrank) {
    ObstacleLevel lv;
    lv.moveTo("cam", kAtWell);
    lv.seconds(1.5f);
    EXPECT_FLOAT_EQ(lv.img("kranCrest").color().a, 1);
    lv.moveTo("cam", kAway);
    lv.seconds(1.1f);
    EXPECT_FALSE(lv.well->ghost);
    EXPECT_LE(lv.img("kranCrest").color().a, 0);
    EXPECT_TRUE(lv.img("kranCrest").enabled());  // faded, not hidden
}

TEST(Well, WaterScrollsWithGameTimeAndStandsStillWhilePaused) {
    ObstacleLevel lv;  // one frame has run
    Material& water = *lv.well->water;
    const float first = lv.well->offset;
    EXPECT_NEAR(first, 1 + kDt * 0.1f, 1e-5f);
    EXPECT_NEAR(water.mainTextureOffset().y, 1, 1e-5f);  // written before it grows
    lv.seconds(10);
    EXPECT_NEAR(lv.well->offset, first + 1, 0.01f);
    EXPECT_NEAR(water.mainTextureOffset().x, 0, 1e-6f);

    lv.e->time().timeScale = 0;
    const float paused = lv.well->offset;
    lv.seconds(2);
    EXPECT_FLOAT_EQ(lv.well->offset, paused);
}

TEST(bugor, TheShovelDigsTheMoundAwayAndStaysInTheHand) {
    ObstacleLevel lv;
    lv.shovel->TakeBolt();
    lv.frame();
    lv.obj("cam").transform().setPosition(kAtMound);
    for (int i = 0; i < 5 && !lv.get<AudioSource>("mound").isPlaying(); ++i) lv.frame();
    ASSERT_TRUE(lv.get<AudioSource>("mound").isPlaying());
    EXPECT_FLOAT_EQ(lv.mound->alpha, 0);  // no hint with the shovel
    EXPECT_FALSE(lv.mound->ghost);

    // A second entry within the wait digs again: the sound restarts, the end is the same.
    lv.moveTo("cam", kAway);
    lv.moveTo("cam", kAtMound);
    EXPECT_TRUE(lv.obj("mound").activeSelf());
    EXPECT_LT(lv.get<AudioSource>("mound").time(), 0.06f);
    lv.seconds(0.35f);
    EXPECT_FALSE(lv.obj("mound").activeSelf());
    EXPECT_TRUE(lv.shovel->takeDrop);
    EXPECT_TRUE(lv.obj("lopata").activeSelf());
}

TEST(bugor, WithoutTheShovelOnlyTheHintShows) {
    ObstacleLevel lv;
    lv.crank->TakeBolt();  // the wrong tool
    lv.moveTo("cam", kAtMound);
    EXPECT_FLOAT_EQ(lv.mound->alpha, 1);
    EXPECT_FLOAT_EQ(lv.img("shovelCrest").color().a, 1);
    EXPECT_FALSE(lv.get<AudioSource>("mound").isPlaying());
    lv.moveTo("cam", kAway);
    lv.seconds(1.1f);
    EXPECT_TRUE(lv.obj("mound").activeSelf());
    EXPECT_LE(lv.img("shovelImg").color().a, 0);
    EXPECT_FALSE(lv.mound->ghost);
}

}  // namespace
}  // namespace nw::test
