#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace nw {

class Ai_Sirenna;
class Engine;
class GameObject;
class NavigationSystem;
class ai_clown;

// How the walkthrough player keeps alive, as a careful player would: it listens for the
// siren and the heartbeat and keeps an eye out for the monster's lamps; when it hears a siren
// close by, the hunting siren anywhere near, or sees the monster, it runs (once the bar is
// full), heads for the place that puts the most ground between them (a hiding place, a safe
// zone or open ground), keeps out of sight there and waits until all is quiet, then lets the
// route go on. A clown that follows it is led into a safe zone and left standing there.
//
// It only decides; the walkthrough player carries the orders out through the input layer.
class Evasion {
  public:
    struct Order {
        bool act = false;     // false: the route goes on
        vec3 goal{0};         // where to go
        bool hold = false;    // stand still where it is
        bool run = false;     // hold the run key
        bool crouch = false;  // crouched (in a hiding place)
        bool direct = false;  // straight at the goal, not along the navigation mesh
    };

    explicit Evasion(Engine& engine) : engine_(engine) {}
    // This frame's order; call once a frame.
    Order update(float dt);
    // The monster has caught the player (the controls are gone for good).
    bool caught() const;

  private:
    enum class Mode { Calm, Flee, Hide, Clown };
    struct Refuge {
        vec3 at;
        bool hiding;  // a hiding place (low passage): out of sight
        bool safe;    // a safe zone of the clown
    };

    void scan();
    bool danger(vec3 self, vec3 eye) const;
    bool inSight(vec3 eye, vec3 target) const;
    bool hunted(vec3 self) const;
    bool chooseRefuge(vec3 self);
    float score(const Refuge& r, vec3 self, vec3 now, vec3 soon);
    vec3 awayFrom(vec3 self, vec3 monster);
    vec3 onMesh(vec3 p) const;
    const Refuge* nearestSafeZone(vec3 self) const;
    float pathLength(vec3 from, vec3 to) const;

    Engine& engine_;
    std::size_t scenesSeen_ = 0;
    Ai_Sirenna* monster_ = nullptr;
    ai_clown* clown_ = nullptr;
    std::vector<Refuge> refuges_;
    std::vector<vec3> corners_;  // scratch for path queries
    std::vector<vec3> mine_;     // the player's way to the refuge being scored
    std::vector<std::pair<float, const Refuge*>> shortlist_;
    vec2 lo_{0}, hi_{0};  // the level's extent
    Mode mode_ = Mode::Calm;
    const Refuge* refuge_ = nullptr;
    double now_ = 0;  // game time of this frame
    double replanAt_ = 0;
    double quietSince_ = 0;
    float lastDistance_ = 0;  // to the monster, last frame
    bool wasChased_ = false;
    vec3 lastGoal_{0};   // where the flight went last frame
    vec3 movedFrom_{0};  // where the player was when last seen making headway
    double movedAt_ = 0;
    // A way it got stuck on (a crate, a chained gate, a low deck): from near `blockedAt_`,
    // no way setting off within 40 degrees of `blockedDir_` until `blockedUntil_`.
    vec3 blockedAt_{0};
    vec2 blockedDir_{0};
    double blockedUntil_ = 0;
    double unstickUntil_ = 0;  // stepping straight out of where it got stuck, until then
    vec3 unstickTo_{0};
    float unstickSide_ = 1;
    double clownFreeUntil_ = 0;  // after escaping the clown, let it trail for a while
};

}  // namespace nw
