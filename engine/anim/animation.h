#pragma once
// Animation controllers: state machines of keyframe clips, driven by named parameters.
//
// A controller is content/anim/NAME.json, named in scenes "asset:anim/NAME":
//   {
//     "comment": "which child objects it animates",
//     "parameters": {"go": "trigger", "open": {"type": "bool", "default": false},
//                    "animSpeed": {"type": "float", "default": 1}},
//     "entry": "idle",
//     "states": {
//       "idle": {"length": 2, "loop": true, "speed": 1, "speedParameter": "animSpeed",
//                "tracks": [{"path": "Arm/Hand", "property": "position",
//                            "keys": [[0, [0, 0, 0]], [1, [0, 0.1, 0]], [2, [0, 0, 0]]]}]},
//       ...
//     },
//     "transitions": [
//       {"from": "idle", "to": "open", "when": [{"trigger": "go"}]},
//       {"from": "any", "to": "open", "when": [{"bool": "open", "equals": true}]},
//       {"from": "walk", "to": "idle", "when": [{"float": "animSpeed", "less": 0.1}]},
//       {"from": "open", "to": "idle", "exitTime": 1}
//     ]
//   }
//
// Tracks: "path" names a child object by name relative to the animator's object ("" for
// the object itself; "A/B" walks children; a single name not found among the children is
// looked for among all descendants). "property" is "position", "rotation" (Euler degrees,
// slerped between keys: keep neighbouring keys under 180 degrees apart), "scale" or
// "colour" (RGBA, set through the first ColorTarget component on that object). Keys
// interpolate linearly and hold flat outside their times.
//
// Transform tracks are relative by default: position adds to, rotation turns after and
// scale multiplies the pose the object had when the animation took it over (the first
// state that animates it was entered); "absolute": true writes local values as they are.
// Position offsets are in the parent's axes, or with "space": "self" along the object's
// own axes as they were at the take-over (a car driving off along its own forward).
// When a state is entered that leaves an animated property alone, that property goes back
// to the pose it was taken over from. Properties no state animates are never written, so
// game code stays free to move them.
//
// The rules of the machine:
// - Each frame (step 5, scaled frame time: a paused game freezes animation) the current
//   state's clock advances by dt * animator speed * state speed * its speed parameter;
//   then the first transition (in file order) from "any" or from the current state whose
//   conditions all hold and whose exit time (normalised state time, loops counting up past
//   1) has passed is taken; the new state starts at time 0 in that frame. One transition
//   per frame. A transition from "any" does not re-enter the current state unless it says
//   "toSelf": true. A transition with neither conditions nor exit time waits for exitTime 1.
// - A trigger is consumed by the transition that uses it; triggers still set after the
//   frame's evaluation are dropped (a trigger nothing waits for is consumed harmlessly).
//   A disabled animator keeps its triggers until it runs again.
// - Naming a parameter the controller does not have is harmless: nothing happens.
// - A disabled animator holds its pose and its clock.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/color_target.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/system.h"

namespace nw {

class Engine;

enum class AnimParamType { Trigger, Bool, Float };
enum class AnimProperty { Position, Rotation, Scale, Colour };

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::Trigger;
    float defaultValue = 0;  // bools: 0 or 1
};

// What a track drives: one property of one object.
struct AnimBinding {
    std::string path;
    AnimProperty property = AnimProperty::Position;
    bool absolute = false;
    bool selfSpace = false;  // position offsets along the object's own axes
};

struct AnimTrack {
    int binding = 0;
    std::vector<float> times;
    std::vector<vec4> values;     // position, scale (xyz), colour (rgba)
    std::vector<quat> rotations;  // rotation tracks

    vec4 sample(float t) const;
    quat sampleRotation(float t) const;
};

struct AnimState {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    float speed = 1;
    int speedParameter = -1;  // a float parameter that scales the speed, or -1
    std::vector<AnimTrack> tracks;
    std::vector<int> trackOf;  // per binding: index into tracks, or -1
};

struct AnimCondition {
    enum class Op { Trigger, Equals, Greater, Less };
    int parameter = 0;
    Op op = Op::Trigger;
    float value = 0;
};

struct AnimTransition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<AnimCondition> conditions;
    float exitTime = -1;  // normalised; < 0: none
    bool toSelf = false;
};

class AnimatorController : public Asset {
  public:
    static constexpr const char* kKind = "anim";

    // Builds a controller from its JSON. Null with the problem (state, track, key) in err.
    static std::shared_ptr<AnimatorController> parse(const nlohmann::json& doc, std::string& err);

    int parameter(std::string_view name) const;  // -1 when absent
    int state(std::string_view name) const;      // -1 when absent

    std::vector<AnimParameter> parameters;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    std::vector<AnimBinding> bindings;
    int entry = 0;
};

// Reads content/anim/NAME.json. Null with the reason in err.
std::shared_ptr<AnimatorController> loadController(const std::filesystem::path& contentDir,
                                                   const std::string& name, std::string& err);

// Runs a controller on its object. Scene fields: controller ("asset:anim/NAME"), speed.
class Animator : public Component {
  public:
    static void describe(FieldTable<Animator>& t);

    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    void setBool(std::string_view name, bool v);
    bool getBool(std::string_view name) const;  // false when absent
    void setFloat(std::string_view name, float v);
    float getFloat(std::string_view name) const;  // 0 when absent

    // The current state's name ("" without a controller).
    const std::string& currentState() const;
    float stateTime() const { return static_cast<float>(time_); }  // seconds in the state
    float normalizedTime() const;

    AnimatorController* controller() const { return controller_; }
    void setController(AnimatorController* c);
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }

    // One step of the machine and the pose it gives (the animation system, each frame).
    void evaluate(float dt);

    void onEnable() override;
    void onDisable() override;

  private:
    struct Held {
        vec3 base{0, 0, 0};
        quat baseRotation{1, 0, 0, 0};
        bool held = false;  // the current state animates it and base is its take-over pose
    };
    bool ready();
    int param(std::string_view name, AnimParamType type) const;
    void enterState(int s);
    void applyPose();
    Transform* resolve(std::string_view path) const;

    AnimatorController* controller_ = nullptr;
    float speed_ = 1;

    const AnimatorController* boundTo_ = nullptr;  // the controller the state below is for
    std::vector<float> values_;
    std::vector<Held> held_;
    int state_ = 0;
    double time_ = 0;
    bool warnedMissing_ = false;
};

// Frame step 5: every live animator, after the navigation agents.
class AnimationSystem : public System {
  public:
    int order() const override { return 200; }
    void lateUpdate(float dt) override;

    void add(Animator* a);
    void remove(Animator* a);
    std::size_t liveAnimators() const { return animators_.size(); }

  private:
    std::vector<Animator*> animators_;
};

// Registers "Animator" and the "anim" asset kind and adds the animation system.
void installAnimation(Engine& engine);

}  // namespace nw
