#include "app/autoplay.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/route.h"
#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "game/player/SitScript.h"

namespace nw {

namespace {
// Touch ids of the walkthrough player. The touch-look area reads its finger as an index into
// the frame's touch list, so the look touch is 0 and is only put down while no other touch
// is in the list.
constexpr int kTapTouch = 1;
constexpr int kLookTouch = 0;

float wrap180(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg - 180.0f;
}
}  // namespace

Autoplay::Autoplay(Engine& engine, std::filesystem::path routeDir, bool evade)
    : engine_(engine), routeDir_(std::move(routeDir)), evasion_(engine), evade_(evade) {}

GameObject* Autoplay::find(const std::string& id) const {
    return engine_.scene().findById(id);
}

GameObject* Autoplay::player() const {
    return engine_.scene().findWithTag("Player");
}

void Autoplay::loadRoute() {
    steps_.clear();
    step_ = 0;
    finished_ = false;
    lookTouch_.reset();
    Route route;
    if (!readRoute(routeDir_, engine_.scene().name(), route, error_)) return;
    steps_ = std::move(route.steps);
    lookArea_ = std::move(route.lookArea);
    stepTime_ = 0;
}

void Autoplay::nextStep() {
    ++step_;
    stepTime_ = 0;
    path_.clear();
    replanAt_ = 0;
}

void Autoplay::tap(vec2 at) {
    engine_.input().touchEvent(kTapTouch, TouchPhase::Began, at);
    tapHeld_ = at;
}

bool Autoplay::look(vec3 target, float dt) {
    GameObject* p = player();
    if (!p || lookArea_.empty() || !engine_.buttonCentre) return true;
    const vec3 d = target - p->transform().position();
    if (d.x * d.x + d.z * d.z < 1e-4f) return true;
    const float want = std::atan2(d.x, d.z) * kRad2Deg;
    const float err = wrap180(want - p->transform().eulerAngles().y);
    Input& in = engine_.input();
    if (!lookTouch_) {
        if (in.touchCount() > 0) return false;
        const auto c = engine_.buttonCentre(lookArea_);
        if (!c) return true;
        lookTouch_ = *c;
        in.touchEvent(kLookTouch, TouchPhase::Began, *lookTouch_);
        return false;
    }
    // A bounded proportional drag: it settles whatever the view speed setting is.
    const float dx = std::clamp(err * 0.6f, -25.0f, 25.0f) * std::min(1.0f, dt * 60.0f);
    lookTouch_->x += dx;
    const vec2 screen = in.screenSize();
    if (lookTouch_->x < screen.x * 0.55f || lookTouch_->x > screen.x * 0.98f) {
        // Lift and put the finger down again near the middle of the look area.
        in.touchEvent(kLookTouch, TouchPhase::Ended, *lookTouch_);
        lookTouch_.reset();
        return false;
    }
    in.touchEvent(kLookTouch, TouchPhase::Moved, *lookTouch_);
    return std::abs(err) < 3.0f;
}

bool Autoplay::walk(const std::string& targetId, float within, float dt) {
    GameObject* target = find(targetId);
    return !target || walkTo(target->transform().position(), within, dt);
}

bool Autoplay::walkTo(vec3 goal, float within, float dt, bool direct) {
    GameObject* p = player();
    if (!p) return true;
    const vec3 pos = p->transform().position();
    const vec3 toGoal = goal - pos;
    Input& in = engine_.input();
    if (toGoal.x * toGoal.x + toGoal.z * toGoal.z < within * within) {
        in.joystickOverride = vec2(0, 0);
        return true;
    }
    auto* nav = engine_.system<NavigationSystem>();
    const double now = engine_.time().time;
    if (direct) {
        path_.assign(1, goal);
        corner_ = 0;
        replanAt_ = now;
    } else if (path_.empty() || now >= replanAt_) {
        path_.clear();
        corner_ = 0;
        if (!nav || !nav->findPath(pos, goal, path_) || path_.empty()) path_ = {goal};
        // A partial path (the goal lies beyond a closed door or gate at bake time) ends
        // short of it: go straight on from its end.
        const vec3 gap = goal - path_.back();
        if (gap.x * gap.x + gap.z * gap.z > within * within) path_.push_back(goal);
        replanAt_ = now + 1.0;
    }
    while (corner_ + 1 < path_.size()) {
        const vec3 c = path_[corner_] - pos;
        if (c.x * c.x + c.z * c.z > 0.6f * 0.6f) break;
        ++corner_;
    }
    vec3 aim = path_[std::min(corner_, path_.size() - 1)];
    vec3 d = aim - pos;
    d.y = 0;
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len < 1e-3f) return false;
    d /= len;
    // The joystick moves the player in its own frame: turn the world direction by -yaw.
    const float yaw = p->transform().eulerAngles().y * kDeg2Rad;
    const float lx = d.x * std::cos(yaw) - d.z * std::sin(yaw);
    const float lz = d.x * std::sin(yaw) + d.z * std::cos(yaw);
    in.joystickOverride = vec2(lx, lz);
    look(aim, dt);

    // Stuck against something: plan again soon, and sidestep for a moment.
    const vec3 moved = pos - lastPos_;
    if (moved.x * moved.x + moved.z * moved.z > 0.02f * 0.02f * dt * 60.0f) stuckSince_ = now;
    lastPos_ = pos;
    // Pressed up against the thing itself (a generator, a car), near enough.
    if (now - stuckSince_ > 1.0 &&
        toGoal.x * toGoal.x + toGoal.z * toGoal.z < (within + 0.6f) * (within + 0.6f)) {
        in.joystickOverride = vec2(0, 0);
        return true;
    }
    if (now - stuckSince_ > 1.5) {
        in.joystickOverride = vec2(lz > 0 ? 1.0f : -1.0f, -0.3f);
        replanAt_ = now;
        if (now - stuckSince_ > 2.2) stuckSince_ = now;
    }
    return false;
}

void Autoplay::drive(float dt) {
    Input& in = engine_.input();
    if (tapHeld_) {
        in.touchEvent(kTapTouch, TouchPhase::Ended, *tapHeld_);
        tapHeld_.reset();
    }
    if (tapKey_) {
        in.keyEvent(tapKey_, false);
        tapKey_ = nullptr;
    }
    if (engine_.sceneHistory().size() != scenesSeen_) {
        scenesSeen_ = engine_.sceneHistory().size();
        loadRoute();
        caughtAt_ = -1;
    }
    if (evade(dt)) return;
    if (step_ >= steps_.size()) {
        if (!steps_.empty()) finished_ = true;
        in.joystickOverride = vec2(0, 0);
        return;
    }
    const nlohmann::json& s = steps_[step_];
    stepTime_ += dt;
    const double timeout = s.value("timeout", 90.0);
    if (stepTime_ > timeout && engine_.time().timeScale > 0) {
        engine_.log().warn("autoplay: step " + std::to_string(step_) + " timed out: " + s.dump());
        in.joystickOverride = vec2(0, 0);
        nextStep();
        return;
    }
    bool done = false;
    if (s.contains("press")) {
        const auto at = engine_.buttonCentre ? engine_.buttonCentre(s["press"].get<std::string>())
                                             : std::optional<vec2>{};
        if (at) {
            engine_.input().joystickOverride = vec2(0, 0);
            tap(*at);
            done = true;
        } else if (!lastWalk_.empty()) {
            // The button shows once the view is inside the thing's volume: step closer to
            // where the last walk was going, as a person would.
            walk(lastWalk_, 0.2f, dt);
        }
    } else if (s.contains("walk")) {
        lastWalk_ = s["walk"].get<std::string>();
        done = walk(lastWalk_, s.value("within", 1.5f), dt);
    } else if (s.contains("look")) {
        GameObject* t = find(s["look"].get<std::string>());
        done = !t || look(t->transform().position(), dt);
    } else if (s.contains("wait")) {
        done = stepTime_ >= s["wait"].get<double>();
    } else if (s.contains("waitActive")) {
        GameObject* t = find(s["waitActive"].get<std::string>());
        done = t && t->activeInHierarchy();
    } else if (s.contains("waitInactive")) {
        GameObject* t = find(s["waitInactive"].get<std::string>());
        done = !t || !t->activeInHierarchy();
    } else if (s.contains("key")) {
        const std::string key = s["key"].get<std::string>();
        if (stepTime_ <= dt * 1.5) {
            in.keyEvent(key, true);
        } else {
            in.keyEvent(key, false);
            done = true;
        }
    } else if (s.contains("quit")) {
        if (engine_.config().headless) engine_.quit();
        done = true;
    } else {
        done = true;
    }
    if (done) {
        if (lookTouch_ && !s.contains("look")) {
            in.touchEvent(kLookTouch, TouchPhase::Ended, *lookTouch_);
            lookTouch_.reset();
        }
        nextStep();
    }
}

void Autoplay::holdKey(const char* key, bool down) {
    engine_.input().keyEvent(key, down);
}

// The threats come first. True while this frame belongs to them: the route waits.
bool Autoplay::evade(float dt) {
    Input& in = engine_.input();
    if (evasion_.caught()) {
        // Caught: nothing a player can do. A headless run ends once the death screen has had
        // its time.
        const double now = engine_.time().unscaledTime;
        if (caughtAt_ < 0) caughtAt_ = now;
        in.joystickOverride = vec2(0, 0);
        if (engine_.config().headless && now - caughtAt_ > 6) engine_.quit();
        return true;
    }
    if (!evade_) return false;
    const Evasion::Order o = evasion_.update(dt);
    if (o.run != runHeld_) {
        holdKey("left shift", o.run);
        runHeld_ = o.run;
    }
    // Crouch into a hiding place, stand up again on the way out ("c" toggles).
    GameObject* p = player();
    const auto* sit = p ? p->getComponent<SitScript>() : nullptr;
    if (sit && !tapKey_ && (o.act && o.crouch) != sit->sitPC) {
        holdKey("c", true);
        tapKey_ = "c";
    }
    if (!o.act) {
        if (evading_) {
            evading_ = false;
            path_.clear();  // the route plans its way again from here
            in.joystickOverride = vec2(0, 0);
        }
        return false;
    }
    if (lookTouch_ && !evading_) {
        in.touchEvent(kLookTouch, TouchPhase::Ended, *lookTouch_);
        lookTouch_.reset();
    }
    if (!evading_ || glm::distance(o.goal, evadeGoal_) > 0.5f) {
        path_.clear();
        evadeGoal_ = o.goal;
    }
    evading_ = true;
    if (o.hold)
        in.joystickOverride = vec2(0, 0);
    else
        walkTo(o.goal, 0.8f, dt, o.direct);
    return true;
}

}  // namespace nw
