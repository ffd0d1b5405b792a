// The first-person controller, the touch-look area, crouching, the hands-busy hint and
// the screamer.
#include <cmath>

#include "tests/game/player/player_fixture.h"

namespace nw::test {
namespace {

// --- Running and stamina ---------------------------------------------------------------

TEST(FPScontroller, RunStartsOnlyWithAnExactlyFullBarAndStanding) {
    struct Case {
        float fill;
        bool sit;
        bool runs;
    } cases[] = {{0.99f, false, false}, {1.0f, false, true}, {1.0f, true, false}};
    for (const Case& c : cases) {
        for (bool byKey : {false, true}) {
            PlayerLevel p;
            p.frame();
            p.bar.setFillAmount(c.fill);
            p.fp.Sit = c.sit;
            if (byKey) {
                // "left shift" is read in the fixed step, which runs before the bar refills.
                p.e.input().keyEvent("left shift", true);
                p.sit.bunker = c.sit;  // keeps SitScript from rewriting Sit
                p.fp.Sit = c.sit;
                p.frames(2);
            } else {
                p.fp.speedRun();
            }
            EXPECT_EQ(p.fp.startRun, c.runs) << c.fill << " sit " << c.sit << " key " << byKey;
        }
    }
}

TEST(FPScontroller, AFullRunLastsTenSecondsAndTheBarRefillsInAbout14s) {
    PlayerLevel p;
    p.frame();
    p.bar.setFillAmount(1);
    p.fp.speedRun();
    ASSERT_TRUE(p.fp.startRun);
    int frames = 0;
    while (p.fp.startRun && frames < 2000) {
        p.frame();
        ++frames;
        if (p.fp.startRun) {
            EXPECT_EQ(p.fp.speedMovie, 7.0f);
        }
    }
    EXPECT_NEAR(frames * p.dt, 10.0f, 0.05f);
    EXPECT_EQ(p.bar.fillAmount(), 0.0f);
    frames = 0;
    while (p.bar.fillAmount() < 1 && frames < 2000) {
        p.frame();
        ++frames;
    }
    EXPECT_NEAR(frames * p.dt, 1.0f / 0.07f, 0.05f);
    EXPECT_EQ(p.fp.speedMovie, 3.7f);
}

TEST(FPScontroller, CrouchingDuringARunKeepsItOnAtCrouchSpeed) {
    PlayerLevel p;
    p.frame();
    p.bar.setFillAmount(1);
    p.fp.speedRun();
    p.sit.SitUpp();
    p.frames(3);
    EXPECT_TRUE(p.fp.startRun);
    EXPECT_TRUE(p.fp.Sit);
    EXPECT_EQ(p.fp.speedMovie, 1.5f);
    EXPECT_LT(p.bar.fillAmount(), 1.0f);
}

TEST(FPScontroller, TimeScaleZeroFreezesMovementLookAndStamina) {
    PlayerLevel p;
    p.frames(10);
    p.bar.setFillAmount(1);
    p.fp.speedRun();
    p.frames(5);
    p.e.time().timeScale = 0;
    p.e.input().joystickOverride = vec2(0.3f, 1.0f);
    p.look.onPointerDown({-1, {500, 500}});
    const vec3 pos = p.obj("player").transform().position();
    const vec2 angle = p.fp._angle;
    const float fill = p.bar.fillAmount();
    for (int i = 0; i < 30; ++i) {
        p.e.input().mouseMove({500.0f + 10.0f * i, 500.0f + 5.0f * i});
        p.frame();
    }
    EXPECT_NEAR(glm::distance(p.obj("player").transform().position(), pos), 0.0f, 1e-5f);
    EXPECT_EQ(p.fp._angle, angle);
    EXPECT_EQ(p.bar.fillAmount(), fill);
    EXPECT_TRUE(p.fp.startRun);
}

// --- Moving and looking ----------------------------------------------------------------

TEST(FPScontroller, KeyboardMovesAlongTheViewWithTheHandsIdle) {
    PlayerLevel p;
    p.frames(30);  // settle on the floor
    const vec3 start = p.obj("player").transform().position();
    p.e.input().keyEvent("w", true);
    p.seconds(1.0f);
    const vec3 moved = p.obj("player").transform().position() - start;
    const vec3 ahead(std::sin(131.0f * kDeg2Rad), 0, std::cos(131.0f * kDeg2Rad));
    EXPECT_GT(glm::dot(vec3(moved.x, 0, moved.z), ahead), 2.0f);  // axis ramps up to 1 in 1/3 s
    EXPECT_FLOAT_EQ(p.get<Animator>("hands").getFloat("animSpeed"), 0.02f);
    EXPECT_GT(p.fp.vertic, 0.99f);
    EXPECT_EQ(p.fp._vertical, 0.0f);  // the joystick's value, read last
    EXPECT_NEAR(start.y, p.obj("player").transform().position().y, 0.1f);  // on the floor
}

TEST(FPScontroller, JoystickFootstepPairsByDeflection) {
    struct Case {
        vec2 stick;
        bool run;
        float d1, d2;
        bool drawsVolume;
    } cases[] = {
        {{0.5f, 0}, false, 0.92f, 1.7f, false},  // exactly 0.5 is not strong
        {{0, -0.5f}, false, 0.92f, 1.7f, false}, {{0.51f, 0}, false, 0.3f, 0.8f, true},
        {{0, -0.6f}, false, 0.3f, 0.8f, true},   {{0, 1}, true, 0.0f, 0.3f, true},
    };
    for (const Case& c : cases) {
        PlayerLevel p;
        p.frames(2);
        auto sources = p.obj("player").getComponents<AudioSource>();
        AudioSource& s1 = *sources[0];
        AudioSource& s2 = *sources[1];
        ASSERT_EQ(p.fp._source, &s1);
        ASSERT_EQ(p.fp._source2, &s2);
        p.fp.vol = -1;
        if (c.run) {
            p.bar.setFillAmount(1);
            p.fp.speedRun();
        }
        p.e.input().joystickOverride = c.stick;
        p.frame();
        EXPECT_FLOAT_EQ(p.get<Animator>("hands").getFloat("animSpeed"), 0.3f);
        ASSERT_TRUE(s1.isPlaying() && s2.isPlaying()) << c.stick.x << "," << c.stick.y;
        if (c.drawsVolume) {
            EXPECT_GE(p.fp.vol, 0.4f);
            EXPECT_LE(p.fp.vol, 0.5f);
            EXPECT_FLOAT_EQ(s1.volume(), p.fp.vol);
            EXPECT_FLOAT_EQ(s2.volume(), p.fp.vol2);
        } else {
            EXPECT_EQ(p.fp.vol, -1.0f);
        }
        const float vol = p.fp.vol;
        // Each source starts after its delay; no new pair starts meanwhile.
        float t = p.dt;
        auto until = [&](float when) {
            while (t + p.dt <= when) {
                p.frame();
                t += p.dt;
            }
        };
        if (c.d1 > 0) {
            until(c.d1 - p.dt);
            EXPECT_EQ(s1.time(), 0.0f) << c.stick.x << "," << c.stick.y;
        }
        until(c.d1 + 2 * p.dt);
        EXPECT_GT(s1.time(), 0.0f) << c.stick.x << "," << c.stick.y;
        until(c.d2 - p.dt);
        EXPECT_EQ(s2.time(), 0.0f) << c.stick.x << "," << c.stick.y;
        EXPECT_EQ(p.fp.vol, vol);
        until(c.d2 + 2 * p.dt);
        EXPECT_GT(s2.time(), 0.0f) << c.stick.x << "," << c.stick.y;
    }
}

TEST(FPScontroller, CentredJoystickZeroesTheVolumeAndIdlesTheHands) {
    PlayerLevel p;
    p.fp.vol = 0.45f;
    p.frame();
    EXPECT_EQ(p.fp.vol, 0.0f);
    EXPECT_FLOAT_EQ(p.get<Animator>("hands").getFloat("animSpeed"), 0.02f);
}

TEST(FPScontroller, PitchIsClampedAndYawGrowsWithoutBound) {
    PlayerLevel p;
    p.frame();
    vec2 mouse(1000, 500);
    p.e.input().mouseMove(mouse);
    p.look.onPointerDown({-1, mouse});
    // Dragging up tilts the view up, down to -clampAngle.x.
    for (int i = 0; i < 120; ++i) {
        mouse.y += 40;
        p.e.input().mouseMove(mouse);
        p.frame();
        EXPECT_GE(p.fp._angle.x, -70.0f);
    }
    EXPECT_FLOAT_EQ(p.fp._angle.x, -70.0f);
    for (int i = 0; i < 240; ++i) {
        mouse.y -= 40;
        p.e.input().mouseMove(mouse);
        p.frame();
        EXPECT_LE(p.fp._angle.x, 80.0f);
    }
    EXPECT_FLOAT_EQ(p.fp._angle.x, 80.0f);
    // 100 px per frame at sensitivity 5 is 8.33 degrees per frame; the look area may
    // update after the controller in a frame, so allow one frame's lag.
    for (int i = 0; i < 600; ++i) {
        mouse.x += 100;
        p.e.input().mouseMove(mouse);
        p.frame();
    }
    EXPECT_NEAR(p.fp._angle.y, 131.0f + 600 * 100 * 5 / 60.0f, 8.5f);
    // The body's rotation follows the angles (read back within 0..360).
    const vec3 euler = p.obj("player").transform().eulerAngles();
    EXPECT_NEAR(euler.x, 80.0f, 0.1f);
    EXPECT_NEAR(std::fmod(p.fp._angle.y, 360.0f), euler.y, 0.1f);
}

TEST(FPScontroller, ADragTurnsTheSameAngleAtAnyFrameRate) {
    // 720 px to the right and 180 px up over half a second, at sensitivity 5: the angle a
    // 60 fps frame time gives, 60 degrees of yaw and 15 of pitch, whatever the frame rate.
    for (const int fps : {30, 60, 300}) {
        SCOPED_TRACE(fps);
        PlayerLevel p("", 1.0f / fps);
        p.frame();
        vec2 mouse(200, 300);
        p.e.input().mouseMove(mouse);
        p.look.onPointerDown({-1, mouse});
        const int n = fps / 2;
        for (int i = 0; i < n + 2; ++i) {  // two more frames let the last movement through
            if (i < n) mouse += vec2(720.0f / n, 180.0f / n);
            p.e.input().mouseMove(mouse);
            p.frame();
        }
        EXPECT_NEAR(p.fp._angle.y, 131.0f + 60.0f, 0.01f);
        EXPECT_NEAR(p.fp._angle.x, -15.0f, 0.01f);
    }
}

TEST(TouchField, FollowsItsTouchOrElseTheMouse) {
    PlayerLevel p;
    p.frame();
    EXPECT_EQ(p.look.TouchDist, vec2(0, 0));  // no press, no turn

    // A press whose id is no index into the touch list follows the mouse.
    p.e.input().mouseMove({100, 100});
    p.look.onPointerDown({3, {100, 100}});
    p.e.input().mouseMove({110, 95});
    p.frame();
    EXPECT_EQ(p.look.TouchDist, vec2(10, -5));
    p.frame();
    EXPECT_EQ(p.look.TouchDist, vec2(0, 0));
    p.look.onPointerUp({3, {110, 95}});

    // A touch at the press's index is followed instead of the mouse.
    p.e.input().beginFrame();
    p.e.input().touchEvent(0, TouchPhase::Began, {1500, 400});
    p.look.onPointerDown({0, {1500, 400}});
    p.e.frame(p.dt);
    p.e.input().beginFrame();
    p.e.input().touchEvent(0, TouchPhase::Moved, {1520, 430});
    p.e.input().mouseMove({0, 0});
    p.e.frame(p.dt);
    EXPECT_EQ(p.look.TouchDist, vec2(20, 30));
    p.look.onPointerUp({0, {1520, 430}});
    p.frame();
    EXPECT_FALSE(p.look.Pressed);
    EXPECT_EQ(p.look.TouchDist, vec2(0, 0));
}

// Two thumbs on a phone: one on the joystick, one looking. The look follows its own finger
// however the other comes and goes (the touch list's order is the order the fingers came in,
// not their ids).
TEST(TouchField, FollowsItsOwnFingerWhileAnotherComesAndGoes) {
    PlayerLevel p;
    auto step = [&](auto&& feed) {
        p.e.input().beginFrame();
        feed(p.e.input());
        p.e.frame(p.dt);
    };
    // The joystick's thumb first (finger 0), then the look (finger 1); the joystick's lifts.
    step([](Input& in) {
        in.touchEvent(0, TouchPhase::Began, {200, 200});
        in.touchEvent(1, TouchPhase::Began, {1500, 400});
    });
    p.look.onPointerDown({1, {1500, 400}});
    step([](Input& in) { in.touchEvent(0, TouchPhase::Ended, {200, 200}); });
    step([](Input& in) { in.touchEvent(1, TouchPhase::Moved, {1510, 410}); });
    EXPECT_EQ(p.look.TouchDist, vec2(10, 10));
    p.look.onPointerUp({1, {1510, 410}});
    step([](Input& in) { in.touchEvent(1, TouchPhase::Ended, {1510, 410}); });

    // The look first (finger 0), then the joystick (finger 1); the look lifts and comes back
    // as finger 0, now second in the list: it is still the look's own finger that turns it.
    step([](Input& in) {
        in.touchEvent(0, TouchPhase::Began, {1500, 400});
        in.touchEvent(1, TouchPhase::Began, {200, 200});
    });
    step([](Input& in) { in.touchEvent(0, TouchPhase::Ended, {1500, 400}); });
    step([](Input& in) { in.touchEvent(0, TouchPhase::Began, {1400, 500}); });
    p.look.onPointerDown({0, {1400, 500}});
    step([](Input& in) {
        in.touchEvent(1, TouchPhase::Moved, {260, 150});
        in.touchEvent(0, TouchPhase::Moved, {1395, 505});
    });
    EXPECT_EQ(p.look.TouchDist, vec2(-5, 5));
}

TEST(FPScontroller, AmbientCrunchDrawsAt50And130Seconds) {
    PlayerLevel p("", 0.1f);
    p.fp.RandomHrust = -1;
    p.seconds(49.5f);
    EXPECT_EQ(p.fp.second, 49.0f);
    EXPECT_EQ(p.fp.RandomHrust, -1);
    p.seconds(1.0f);
    EXPECT_GE(p.fp.RandomHrust, 0);
    EXPECT_LE(p.fp.RandomHrust, 4);
    p.fp.RandomHrust = -1;
    p.seconds(80.0f);
    EXPECT_EQ(p.fp.second, 0.0f);
    EXPECT_GE(p.fp.RandomHrust, 0);
    p.e.time().timeScale = 0;
    p.seconds(5.0f);
    EXPECT_EQ(p.fp.second, 0.0f);  // the count stands while paused
}

// --- Crouching -------------------------------------------------------------------------

TEST(SitScript, StartsStandingAndOnePressOfCActsOnce) {
    PlayerLevel p;
    p.frame();
    AudioSource& steps = *p.fp._source;
    EXPECT_TRUE(p.sit.sitbool);
    EXPECT_FALSE(p.sit.sitdown);
    EXPECT_FALSE(p.sit.sitPC);
    EXPECT_TRUE(p.get<Image>("crouch").enabled());
    EXPECT_FALSE(p.get<Image>("stand").enabled());
    EXPECT_FLOAT_EQ(steps.volume(), 0.055f);

    // Held down for a second: only the frame it goes down counts.
    p.e.input().beginFrame();
    p.e.input().keyEvent("c", true);
    p.e.frame(p.dt);
    EXPECT_TRUE(p.sit.sitdown);
    EXPECT_FLOAT_EQ(steps.volume(), 0.2f);
    p.seconds(1.0f);
    EXPECT_TRUE(p.sit.sitPC);
    EXPECT_TRUE(p.sit.sitdown);
    EXPECT_TRUE(p.fp.Sit);
    EXPECT_EQ(p.fp.speedMovie, 1.5f);
    EXPECT_FALSE(p.get<Image>("crouch").enabled());
    EXPECT_TRUE(p.get<Image>("stand").enabled());
    p.seconds(2.0f);
    EXPECT_NEAR(p.body.height, 1.5f, 0.01f);

    p.e.input().keyEvent("c", false);
    p.tap("c");
    EXPECT_TRUE(p.sit.sitbool);
    EXPECT_FALSE(p.sit.sitPC);
    EXPECT_FALSE(p.fp.Sit);
    EXPECT_FLOAT_EQ(steps.volume(), 0.055f);
    p.seconds(2.0f);
    EXPECT_NEAR(p.body.height, 3.0f, 0.01f);
    EXPECT_EQ(p.fp.speedMovie, 3.7f);
}

TEST(SitScript, CrouchHeightsFollowTheModes) {
    // Each row: what is done, then the height the capsule settles at and Sit afterwards.
    PlayerLevel p;
    bunker& zone = p.get<bunker>("bunkerZone");
    auto enter = [&] { zone.onTriggerEnter(p.body); };
    auto leave = [&] { zone.onTriggerExit(p.body); };
    auto settle = [&] { p.seconds(3.0f); };
    p.frame();

    // Standing, then into a bunker: standing up is cancelled and the height stays.
    enter();
    p.frame();
    EXPECT_FALSE(p.sit.sitbool);
    settle();
    EXPECT_NEAR(p.body.height, 3.0f, 0.01f);

    // Crouching in a bunker goes lower than elsewhere and leaves Sit alone.
    p.fp.Sit = false;
    p.sit.SitUpp();
    settle();
    EXPECT_NEAR(p.body.height, 1.1f, 0.01f);
    EXPECT_FALSE(p.fp.Sit);

    // Stand-up in a bunker only swaps the buttons: held low.
    p.sit.SitDownn();
    settle();
    EXPECT_FALSE(p.sit.sitbool);
    EXPECT_FALSE(p.sit.sitdown);
    EXPECT_FALSE(p.sit.sitPC);
    EXPECT_TRUE(p.get<Image>("crouch").enabled());
    EXPECT_NEAR(p.body.height, 1.1f, 0.01f);

    // Leaving frees the player: no flag, the capsule grows back, Sit cleared.
    p.fp.Sit = true;
    leave();
    EXPECT_FALSE(p.fp.Sit);
    settle();
    EXPECT_NEAR(p.body.height, 3.0f, 0.01f);

    // Leaving while still crouched returns to the plain crouch.
    p.sit.SitUpp();
    enter();
    settle();
    EXPECT_NEAR(p.body.height, 1.1f, 0.01f);
    leave();
    settle();
    EXPECT_NEAR(p.body.height, 1.5f, 0.01f);
    EXPECT_TRUE(p.fp.Sit);
}

TEST(SitScript, BunkerVolumeHearsOnlyThePlayerBody) {
    PlayerLevel p;
    p.frame();
    bunker& zone = p.get<bunker>("bunkerZone");
    zone.onTriggerEnter(p.get<SphereCollider>("camera"));
    EXPECT_FALSE(p.sit.bunker);
    zone.onTriggerEnter(p.body);
    EXPECT_TRUE(p.sit.bunker);
}

// --- Cues ------------------------------------------------------------------------------

TEST(HandZanyato, ShowsWhileWantedAndFadesOverOneSecond) {
    PlayerLevel p(R"(, {"id": "hint", "parent": "#canvas",
        "components": [{"type": "Text", "text": "Hands are busy"},
                       {"type": "HandZanyato", "hand": "#hint:Text"}]})");
    HandZanyato& hint = p.get<HandZanyato>("hint");
    Text& text = p.get<Text>("hint");
    hint.ghost = true;
    p.seconds(5.0f);
    EXPECT_EQ(hint.alpha, 1.0f);
    EXPECT_EQ(text.color(), Color(1, 1, 1, 1));

    hint.ghost = false;
    p.seconds(0.5f);
    EXPECT_NEAR(hint.alpha, 0.5f, 1e-3f);
    p.e.time().timeScale = 0;
    p.seconds(2.0f);
    EXPECT_NEAR(hint.alpha, 0.5f, 1e-3f);  // no fade while paused
    p.e.time().timeScale = 1;
    p.seconds(0.5f);
    EXPECT_NEAR(hint.alpha, 0.0f, 1e-3f);
    p.seconds(0.5f);
    EXPECT_LT(hint.alpha, 0.0f);  // runs on below 0 (intended)
    EXPECT_NEAR(text.color().a, hint.alpha, 1e-6f);
}

TEST(crimmer_script, ScreamerFreezesTheControlsAndTurnsTheView) {
    PlayerLevel p;
    p.frames(10);
    auto& scream = p.get<crimmer_script>("player");
    Transform& self = p.obj("player").transform();
    const vec3 clown = p.obj("clown").transform().position();
    auto angleToClown = [&] {
        const vec3 to = glm::normalize(clown - self.position());
        return std::acos(glm::clamp(glm::dot(self.forward(), to), -1.0f, 1.0f)) * kRad2Deg;
    };
    const float before = angleToClown();
    ASSERT_GT(before, 30.0f);
    scream.screamer = true;
    p.frame();
    EXPECT_FALSE(p.fp.enabled());
    const float first = angleToClown();
    EXPECT_LT(first, before);
    EXPECT_GT(first, 1.0f);  // a swing, not a snap, at speed 10
    const vec3 pos = self.position();
    p.e.input().joystickOverride = vec2(1, 1);
    p.e.input().keyEvent("w", true);
    p.seconds(2.0f);
    EXPECT_LT(angleToClown(), 1.0f);
    EXPECT_NEAR(glm::distance(vec3(pos.x, 0, pos.z), vec3(self.position().x, 0, self.position().z)),
                0.0f, 1e-4f);
    EXPECT_FALSE(p.fp.enabled());
}

}  // namespace
}  // namespace nw::test
