// Controllers through SDL: a virtual controller, attached through SDL's own API, reaches
// Input as a real one would.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/input.h"
#include "engine/platform/gamepad.h"

namespace nw {
namespace {

// What SDL has queued, handed over as the window's event pump hands it.
void pump(Gamepads& pads, Input& in) {
    in.beginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) pads.handle(e, in);
}

TEST(Gamepads, AVirtualControllerIsPluggedInPlayedAndPulledOut) {
    Gamepads pads;
    std::string err;
    ASSERT_TRUE(pads.start(err)) << err;
    Input in;
    in.bindPadButton(PadButton::Start, "escape", true);
    VirtualPad vp;
    vp.apply(PadEvent{PadEvent::Kind::Added});
    ASSERT_TRUE(vp.attached());
    pump(pads, in);
    EXPECT_TRUE(in.padAdded());
    EXPECT_TRUE(in.padConnected());
    EXPECT_EQ(pads.count(), 1);
    EXPECT_EQ(in.padAxis(PadAxis::RightTrigger), 0) << "a trigger at rest reads 0";

    vp.apply(PadEvent::ofButton(PadButton::Start, true));
    vp.apply(PadEvent::ofAxis(PadAxis::LeftY, 1));  // pushed forward
    vp.apply(PadEvent::ofAxis(PadAxis::LeftX, -0.5f));
    vp.apply(PadEvent::ofAxis(PadAxis::RightTrigger, 1));
    pump(pads, in);
    EXPECT_TRUE(in.padButtonDown(PadButton::Start));
    EXPECT_TRUE(in.getKeyDown("escape"));
    EXPECT_NEAR(in.padAxis(PadAxis::LeftY), 1, 1e-3f) << "y up, as everywhere in the game";
    EXPECT_NEAR(in.padAxis(PadAxis::LeftX), -0.5f, 1e-3f);
    EXPECT_NEAR(in.padAxis(PadAxis::RightTrigger), 1, 1e-3f);

    vp.apply(PadEvent{PadEvent::Kind::Removed});
    pump(pads, in);
    EXPECT_TRUE(in.padRemoved());
    EXPECT_FALSE(in.padConnected());
    EXPECT_EQ(pads.count(), 0);
    EXPECT_FALSE(in.getKey("escape"));
    EXPECT_EQ(in.padStick(true), vec2(0, 0));
}

}  // namespace
}  // namespace nw
