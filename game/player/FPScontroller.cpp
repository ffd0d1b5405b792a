#include "game/player/FPScontroller.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/player/TouchField.h"

namespace nw {

namespace {
constexpr float kRunSpeed = 7.0f;
constexpr float kWalkSpeed = 3.7f;
constexpr float kCrouchSpeed = 1.5f;
constexpr float kDrain = 0.1f;    // stamina per second while running: a full bar lasts 10 s
constexpr float kRefill = 0.07f;  // stamina per second otherwise: empty to full in ~14.3 s
constexpr float kStartYaw = 131.0f;
constexpr float kHandsIdle = 0.02f;
constexpr float kHandsWalk = 0.3f;
// A drag turns the view by drag x sensitivity x this, the frame time of 60 frames a second,
// so the same drag turns the same angle at any frame rate; the time scale still stops it.
constexpr float kLookFrame = 1.0f / 60.0f;
// A gamepad's right stick at full tilt turns kPadLook x sensitivity degrees a second: 120
// at the default view speed 5.
constexpr float kPadLook = 24.0f;
}  // namespace

void FPScontroller::describe(FieldTable<FPScontroller>& t) {
    t.field("speedMovie", &FPScontroller::speedMovie).range(0, kSpeedRange);
    t.field("sensetyvity", &FPScontroller::sensetyvity);
    t.field("jump", &FPScontroller::jump);
    t.field("airGravity", &FPScontroller::airGravity).range(-kGravityRange, kGravityRange);
    t.field("groundGravity", &FPScontroller::groundGravity).range(-kGravityRange, kGravityRange);
    t.field("clampAngle", &FPScontroller::clampAngle);
    t.field("_source", &FPScontroller::_source);
    t.field("_source2", &FPScontroller::_source2);
    t.field("mapClip", &FPScontroller::mapClip);
    t.field("UnmapClip", &FPScontroller::UnmapClip);
    t.field("mapActiv", &FPScontroller::mapActiv);
    t.field("soundoff", &FPScontroller::soundoff);
    t.field("vol", &FPScontroller::vol);
    t.field("vol2", &FPScontroller::vol2);
    t.field("vertic", &FPScontroller::vertic);
    t.field("horiz", &FPScontroller::horiz);
    t.field("hand", &FPScontroller::hand);
    t.field("second", &FPScontroller::second);
    t.field("RandomHrust", &FPScontroller::RandomHrust);
    t.field("hrust1", &FPScontroller::hrust1);
    t.field("hrust2", &FPScontroller::hrust2);
    t.field("speed", &FPScontroller::speed);
    t.field("startRun", &FPScontroller::startRun);
    t.field("Sit", &FPScontroller::Sit);
    t.field("coursor", &FPScontroller::coursor);
    t.operation("speedRun", &FPScontroller::speedRun);
}

void FPScontroller::onCreate() {
    _controller = gameObject().getComponent<CharacterController>();
    _transform = &transform();
    if (!_controller)
        engine().log().warn("FPScontroller on \"" + gameObject().name() +
                            "\": no CharacterController on the player; it will not move");
    if (GameObject* j = scene().findWithTag("MobileJoystick"))
        _input = j->getComponent<VirtualJoystick>();
    if (GameObject* f = scene().findWithTag("TouchField")) _field = f->getComponent<TouchField>();
    if (!_input) engine().log().warn("FPScontroller: no VirtualJoystick tagged \"MobileJoystick\"");
    if (!_field) engine().log().warn("FPScontroller: no TouchField tagged \"TouchField\"");
    _angle.y = kStartYaw;
    _source = gameObject().getComponent<AudioSource>();
    if (!_source)
        engine().log().warn("FPScontroller on \"" + gameObject().name() +
                            "\": no AudioSource for the footsteps");
    start(TimerGod(), "TimerGod");
}

float FPScontroller::stamina() const {
    return speed ? speed->fillAmount() : 0.0f;
}

void FPScontroller::setStamina(float v) {
    if (speed) speed->setFillAmount(v);  // the image keeps it within 0..1
}

void FPScontroller::speedRun() {
    if (stamina() == 1.0f && !Sit) startRun = true;
}

void FPScontroller::moveBy(float h, float v, float dt, bool withGravity) {
    // The move follows the full view rotation, pitch included (intended).
    _dir = transform().rotation() * vec3(h, 0, v) * speedMovie;
    if (withGravity) _dir.y -= _gravity * dt;
    // A zero move changes nothing, and skipping it keeps the controller's ground contact
    // from the other move of the frame, which it needs to climb steps.
    const vec3 step = _dir * dt;
    if (_controller && step != vec3(0, 0, 0)) _controller->move(step);
}

void FPScontroller::drawVolumes() {
    Random& r = engine().random();
    vol = r.range(0.4f, 0.5f);
    vol2 = r.range(0.4f, 0.5f);
    if (_source) _source->setVolume(vol);
    if (_source2) _source2->setVolume(vol2);
}

void FPScontroller::update() {
    Input& in = engine().input();
    const float dt = engine().time().deltaTime;

    // 1. Cursor.
    in.setCursorVisible(!coursor);

    // 2. Keyboard move.
    _vertical = in.getAxis("Vertical");
    _horizontal = in.getAxis("Horizontal");
    moveBy(_horizontal, _vertical, dt, false);
    vertic = _vertical;
    horiz = _horizontal;

    // 3. Joystick move, with the frame's downward speed (it does not accumulate).
    _vertical = _input ? _input->vertical() : 0.0f;
    _horizontal = _input ? _input->horizontal() : 0.0f;
    _gravity = groundGravity;
    moveBy(_horizontal, _vertical, dt, true);

    const bool busy = (_source && _source->isPlaying()) || (_source2 && _source2->isPlaying());
    auto playPair = [&](float d1, float d2) {
        if (_source) _source->playDelayed(d1);
        if (_source2) _source2->playDelayed(d2);
    };

    // 4. Hands and joystick footsteps; exactly 0.5 is not a strong deflection.
    const bool moving = _vertical != 0 || _horizontal != 0;
    const bool strong =
        _vertical > 0.5f || _horizontal < -0.5f || _vertical < -0.5f || _horizontal > 0.5f;
    if (!moving) {
        if (hand) hand->setFloat("animSpeed", kHandsIdle);
        vol = 0;
    } else {
        if (hand) hand->setFloat("animSpeed", kHandsWalk);
        if (!busy) {
            if (strong) {
                drawVolumes();
                if (startRun && !Sit)
                    playPair(0.0f, 0.3f);
                else
                    playPair(0.3f, 0.8f);
            } else {
                playPair(0.92f, 1.7f);
            }
        }
    }

    // 5. Keyboard footsteps. Running upright on "w" plays nothing new (as designed).
    const bool busyNow = (_source && _source->isPlaying()) || (_source2 && _source2->isPlaying());
    if (in.getKey("w") && !busyNow) {
        drawVolumes();
        if (!startRun)
            playPair(0.3f, 0.8f);
        else if (Sit)
            playPair(0.0f, 0.3f);
    }

    // 6. Stamina and speed; the speed takes effect in the next frame's moves.
    if (startRun) {
        setStamina(stamina() - kDrain * dt);
        speedMovie = kRunSpeed;
    } else {
        speedMovie = kWalkSpeed;
        setStamina(stamina() + kRefill * dt);
    }
    if (!(stamina() > 0)) startRun = false;
    if (Sit) speedMovie = kCrouchSpeed;

    // 7. Look. The drag is already this frame's share of the movement, so it is scaled by
    // a fixed frame time rather than this frame's; a gamepad's right stick is a rate, scaled
    // by this frame's time (squared, for fine aim). Yaw is never wrapped (intended).
    const vec2 drag = _field ? _field->TouchDist : vec2(0, 0);
    const float lookDt = engine().time().timeScale * kLookFrame;
    const vec2 stick = in.padNavigating() ? vec2(0, 0) : in.padStick(false);  // a screen has it
    const vec2 pad = stick * glm::length(stick) * kPadLook;
    _angle.x = _angle.x - drag.y * sensetyvity * lookDt - pad.y * sensetyvity * dt;
    _angle.y = _angle.y + drag.x * sensetyvity * lookDt + pad.x * sensetyvity * dt;
    _angle.x = glm::clamp(_angle.x, -clampAngle.x, clampAngle.y);
    transform().setRotation(eulerToQuat(vec3(_angle.x, _angle.y, 0)));
}

void FPScontroller::fixedUpdate() {
    if (engine().input().getKey("left shift") && stamina() == 1.0f && !Sit) startRun = true;
}

void FPScontroller::drawCrunch() {
    RandomHrust = engine().random().range(0, 5);
    if (RandomHrust == 2 && hrust1) hrust1->play();
    if (RandomHrust == 4 && hrust2) hrust2->play();
}

Sequence FPScontroller::TimerGod() {
    for (;;) {
        co_await wait(1.0f);
        second = second + 1;
        if (second == 50) drawCrunch();
        if (second == 130) {
            drawCrunch();
            second = 0;
        }
    }
}

}  // namespace nw
