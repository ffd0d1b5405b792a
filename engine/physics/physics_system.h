#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/system.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;

namespace nw {

class Engine;
class Collider;
class Rigidbody;
class CharacterController;
class GameObject;

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    vec3 point{0, 0, 0};
    vec3 normal{0, 0, 0};
    float distance = 0;
};

// A line segment of the physics debug view.
struct DebugLine {
    vec3 from, to;
    Color color;
};

// The physics world (Bullet) of the running scene. Each fixed step: colliders and
// kinematic bodies follow their objects, the world steps, dynamic bodies write their poses
// back, then trigger and collision events go out. Broadphase groups keep static geometry
// from testing against itself; triggers take part only in the overlap queries of the
// trigger pass.
class PhysicsSystem : public System {
  public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;

    int order() const override { return 0; }
    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    void fixedStep(float dt) override;

    vec3 gravity() const { return gravity_; }
    void setGravity(vec3 g);

    // The first non-trigger collider along the ray within maxDistance. A collider that
    // contains the origin is not hit.
    bool raycast(vec3 origin, vec3 direction, float maxDistance, RaycastHit& hit) const;
    // The pair no longer collides or triggers (until ignore = false, or until either
    // collider is switched off, which forgets the pair).
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool collisionIgnored(const Collider& a, const Collider& b) const;

    // Outlines of every participating collider (triggers in their own colour).
    void debugLines(std::vector<DebugLine>& out) const;

    Engine& engine() const { return *engine_; }
    // For benchmarks and tools.
    btDiscreteDynamicsWorld& world() const;
    std::size_t colliderCount() const { return colliders_.size(); }
    std::size_t overlapCount() const { return overlaps_.size(); }

    // --- Used by the components ---
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void bodyChanged(Rigidbody& b);  // kinematic, gravity, detection or mass changed
    void syncCollider(Collider& c);  // shape and pose now
    // Marks it as moved for the next trigger pass (pairs of unmoved colliders keep their
    // state without a new narrowphase test).
    void markMoved(Collider& c) { c_movedStep(c) = nextMoveStep(); }
    void markMoved(Rigidbody& b) { b_movedStep(b) = nextMoveStep(); }
    bool moved(const btCollisionObject* obj) const;
    bool blocks(const btCollisionObject* self, const btCollisionObject* other) const;
    Collider* colliderOf(const btCollisionObject* obj, int childIndex) const;
    void warn(const GameObject& obj, const std::string& what) const;

  private:
    struct World;
    struct Pair {
        std::uint64_t a, b;  // collider ids, a < b
        Collider* ca;
        Collider* cb;
        vec3 point{0, 0, 0};  // a contact point (collisions only)
        bool operator<(const Pair& o) const { return a < o.a || (a == o.a && b < o.b); }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };

    // Its own Bullet object (trigger, static solid, controller) rather than a body's child.
    static bool standalone(const Collider& c, const Rigidbody* body);
    Rigidbody* findBody(const Collider& c) const;
    void attach(Collider& c);
    void detach(Collider& c);
    void placeStandalone(Collider& c);
    void rebuildBody(Rigidbody& b);
    void addBodyToWorld(Rigidbody& b);
    void removeBodyFromWorld(Rigidbody& b);
    bool buildShape(Collider& c, vec3 scale);
    void syncBefore();
    // Follows a collider turned into a trigger or back, or that changed its fields or its
    // parent; nothing when none of these happened.
    void followChanges(Collider* c);
    void writeBack();
    void sweepContinuous();
    void syncStandalone(Collider& c, bool force);
    // Whether a sync could find anything to do: most colliders stand still, and an
    // unchanged transform version says so without a call.
    static bool mayHaveMoved(const Collider& c);
    // Whether the Bullet object that stands for the collider moved this step.
    bool sideMoved(const Collider& c) const;
    void findOverlaps();
    void findContacts();
    void deliverTriggers(const std::vector<Pair>& events, bool enter);
    void deliverCollisions();
    void dropPairsOf(const Collider& c);
    void wakeBodies();
    void applyIgnores(Collider& c);
    btCollisionObject* objectOf(const Collider& c) const;
    bool stillPaired(const std::vector<Pair>& list, const Pair& p) const;

    static std::uint64_t& c_movedStep(Collider& c);
    static std::uint64_t& b_movedStep(Rigidbody& b);
    std::uint64_t nextMoveStep() const { return stepping_ ? step_ : step_ + 1; }

    Engine* engine_;
    std::unique_ptr<World> world_;
    std::uint64_t step_ = 0;
    bool stepping_ = false;
    vec3 gravity_{0, -9.81f, 0};
    std::uint64_t nextId_ = 1;
    std::vector<Collider*> colliders_;  // registered, by id
    std::vector<Rigidbody*> bodies_;
    std::vector<std::pair<Collider*, Collider*>> ignored_;
    std::vector<Pair> overlaps_;  // trigger pairs overlapping after the last step
    std::vector<Pair> scratch_;
    std::vector<Pair> merged_;
    std::vector<Pair> entered_, exited_;
    std::vector<Pair> contacts_;  // solid pairs touching after the last step
    std::vector<Pair> contactScratch_;
    std::vector<Pair> began_;
    // Pairs that stopped touching in the last few steps, with the step they stopped in. A
    // resting body loses its contact for a step now and then (woken by a change of the static
    // world, or its touch rounding off the broadphase): touching again soon after, with
    // hardly any speed between them, is the same touch and not a new collision.
    struct Parted {
        std::uint64_t a, b;  // collider ids, a < b
        std::uint64_t step;
    };
    std::vector<Parted> parted_;
    static constexpr std::uint64_t kPartedSteps = 3;
    static constexpr float kRestingSpeed = 0.5f;  // m/s between the two, below it a touch rests
    std::vector<Collider*> found_;                // scratch of the trigger pass
    std::vector<Collider*> triggers_;
    std::vector<Pair> retested_, found_pairs_;
    std::vector<Collider*> toSync_;  // scratch of the sync before the step
    std::vector<int> parts_;
    std::vector<const btCollisionObject*> movedSolids_;
    struct MovedBox;
    std::vector<MovedBox> movedBoxes_;  // their broadphase boxes, for the triggers that stood still
    // Up to this many moved solids, a trigger that stood still tests them one by one
    // rather than asking the broadphase.
    static constexpr std::size_t kFewMoved = 64;
};

// The physics system of an engine, or null when physics is not installed.
PhysicsSystem* physicsOf(Engine& engine);

}  // namespace nw
