// Chapter one played on a gamepad: the left stick walks through the on-screen joystick's
// path, the right stick looks at the view speed's rate, the shoulder runs, B crouches, A
// takes an item, Start pauses, a controller pulled out mid-run pauses the game, and the
// end screen is worked with the d-pad and A.
#include <gtest/gtest.h>

#include "tests/support/chapter_engine.h"

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "game/flow/car.h"
#include "game/items/CarriedItem.h"
#include "game/player/FPScontroller.h"

namespace nw {
namespace {

constexpr float kDt = 0.02f;

class PadPlay : public ::testing::Test {
  protected:
    void SetUp() override {
        e = testsupport::loadChapter("test 2", true);
        player = e->scene().findById("player");
        pause = e->scene().findById("screens/pausePanel");
        ASSERT_TRUE(player && pause);
        fps = player->getComponent<FPScontroller>();
        ASSERT_NE(fps, nullptr);
        send(PadEvent{PadEvent::Kind::Added});
        testsupport::pastTheOpening(*e, kDt);  // the loading overlay, the opening, the rules
    }
    void run(float seconds) { testsupport::runFor(*e, seconds, kDt); }
    // One frame with the event in it, as the window's event pump would feed it.
    void send(const PadEvent& p) {
        e->input().beginFrame();
        e->input().padEvent(p);
        e->frame(kDt);
    }
    void axis(PadAxis a, float v) { send(PadEvent::ofAxis(a, v)); }
    void press(PadButton b) {
        send(PadEvent::ofButton(b, true));
        send(PadEvent::ofButton(b, false));
    }
    vec3 where() const { return player->transform().position(); }

    std::unique_ptr<Engine> e;
    GameObject* player = nullptr;
    GameObject* pause = nullptr;
    FPScontroller* fps = nullptr;
};

TEST_F(PadPlay, LeftStickWalksAtTheJoysticksSpeedAndShoulderAndBRunAndCrouch) {
    const vec3 start = where();
    axis(PadAxis::LeftY, 1);
    run(1);
    EXPECT_EQ(fps->_vertical, 1) << "the stick reads as the on-screen joystick";
    EXPECT_TRUE(fps->_source->isPlaying() || fps->_source2->isPlaying());
    const vec3 d = where() - start;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 3.7f, 0.3f) << "a second at walking speed";
    axis(PadAxis::LeftY, 0.1f);  // inside the dead zone
    const vec3 stop = where();
    run(0.5f);
    EXPECT_EQ(fps->_vertical, 0);
    EXPECT_LT(glm::length(where() - stop), 0.05f);
    // The right shoulder holds "left shift": the run starts on the full bar; B crouches.
    send(PadEvent::ofButton(PadButton::RightShoulder, true));
    run(0.1f);
    EXPECT_TRUE(fps->startRun);
    send(PadEvent::ofButton(PadButton::RightShoulder, false));
    press(PadButton::B);
    run(0.1f);
    EXPECT_TRUE(fps->Sit);
}

TEST_F(PadPlay, RightStickTurnsAtARateSetByTheViewSpeed) {
    for (float sens : {5.0f, 10.0f}) {
        e->scene().findById("screens/speedSlider")->getComponent<Slider>()->setValue(sens);
        run(0.1f);
        const float yaw = fps->_angle.y, pitch = fps->_angle.x;
        axis(PadAxis::RightX, 1);
        run(1);
        axis(PadAxis::RightX, 0);
        EXPECT_NEAR(fps->_angle.y - yaw, 24.0f * sens, 0.05f * 24.0f * sens) << sens;
        EXPECT_EQ(fps->_angle.x, pitch);
    }
    axis(PadAxis::RightY, 1);  // pushed up: the view tilts up (pitch goes negative)
    run(0.2f);
    EXPECT_LT(fps->_angle.x, -1);
}

TEST_F(PadPlay, ATakesTheItemAndStartPausesAsEscapeDoes) {
    // The bolt lies in the open by the log pile; the player stands on the ground before it.
    GameObject* bolt = e->scene().findById("bolt");
    ASSERT_NE(bolt, nullptr);
    auto* item = bolt->getComponent<CarriedItem>();
    const vec3 at = bolt->transform().position();
    player->transform().setPosition(vec3(at.x, 0.05f, at.z - 1.5f));
    run(0.3f);
    press(PadButton::A);
    run(0.3f);
    EXPECT_TRUE(item->takeDrop) << "A is the key \"e\"";

    press(PadButton::Start);
    EXPECT_TRUE(pause->activeInHierarchy());
    EXPECT_EQ(e->time().timeScale, 0);
    // On the pause panel A and B are the panel's: B continues, and the item stays in the hand.
    run(0.1f);
    press(PadButton::B);
    EXPECT_FALSE(pause->activeInHierarchy());
    EXPECT_EQ(e->time().timeScale, 1);
    run(0.2f);
    EXPECT_TRUE(item->takeDrop);
    EXPECT_FALSE(fps->Sit) << "B did not crouch while the pause had it";
}

TEST_F(PadPlay, PullingTheControllerOutPausesAndPluggingItInDoesNotResume) {
    axis(PadAxis::LeftY, 1);
    run(0.5f);
    send(PadEvent{PadEvent::Kind::Removed});
    run(0.1f);
    EXPECT_TRUE(pause->activeInHierarchy());
    EXPECT_EQ(e->time().timeScale, 0);
    send(PadEvent{PadEvent::Kind::Added});
    run(0.5f);
    EXPECT_TRUE(pause->activeInHierarchy());
    EXPECT_EQ(fps->_vertical, 0) << "the stick let go when the controller went";
}

TEST_F(PadPlay, TheEndScreensButtonsAreReachedWithTheDpadAndA) {
    e->scene().findById("car")->getComponent<car>()->end = 3;  // the three parts are in
    run(7.1f);
    ASSERT_TRUE(e->scene().findById("screens/endScreen")->activeInHierarchy());
    const UiSystem* ui = e->system<UiSystem>();
    ASSERT_NE(ui->focused(), nullptr);
    EXPECT_EQ(ui->focused()->id(), "screens/endContinue");
    press(PadButton::DpadDown);
    EXPECT_EQ(ui->focused()->id(), "screens/endRestart");
    press(PadButton::DpadUp);
    press(PadButton::A);
    run(3.5f);
    EXPECT_EQ(e->scene().name(), "test 3") << "Continue goes on to chapter two";
}

}  // namespace
}  // namespace nw
