#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

class btRigidBody;
class btCompoundShape;

namespace nw {

class PhysicsSystem;
class Collider;

enum class CollisionDetection { Discrete, Continuous };

}  // namespace nw

NW_ENUM_FIELD(nw::CollisionDetection, {{"discrete", nw::CollisionDetection::Discrete},
                                       {"continuous", nw::CollisionDetection::Continuous}});

namespace nw {

// A body the physics moves. The solid colliders on its object and below it make its
// shape; its origin is the object's origin. A dynamic body writes its pose back to its
// object after every physics step; a kinematic body follows its object (also when the
// object is re-parented, as items are to the player's hand). With detectCollisions off
// the body and all its colliders, triggers included, take part in nothing; it still
// falls if it is dynamic.
class Rigidbody : public Component {
  public:
    Rigidbody();
    ~Rigidbody() override;
    static void describe(FieldTable<Rigidbody>& t);

    float mass() const { return mass_; }
    void setMass(float kg);
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool on);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool detectCollisions() const { return detectCollisions_; }
    void setDetectCollisions(bool on);
    CollisionDetection collisionDetection() const { return detection_; }
    void setCollisionDetection(CollisionDetection mode);
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);

    // Metres per second (world). A kinematic body reports zero.
    vec3 velocity() const;
    void setVelocity(vec3 v);
    vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(vec3 w);
    // Impulse in newton-seconds at the centre; a kinematic body ignores it.
    void addImpulse(vec3 impulse);
    // Force in newtons for the next physics step.
    void addForce(vec3 force);

    void onEnable() override;
    void onDisable() override;

  private:
    friend class PhysicsSystem;
    bool refuse(vec3 v, const char* what) const;

    float mass_ = 1;
    bool kinematic_ = false;
    bool useGravity_ = true;
    bool detectCollisions_ = true;
    CollisionDetection detection_ = CollisionDetection::Discrete;
    float drag_ = 0;
    float angularDrag_ = 0.05f;

    PhysicsSystem* system_ = nullptr;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::vector<Collider*> solids_;      // compound child i is solids_[i]
    glm::mat4 lastWorld_{0.0f};          // the pose last exchanged with Bullet
    std::uint64_t lastVersion_ = ~0ull;  // transform version lastWorld_ is known to match
    vec3 builtScale_{1, 1, 1};
    vec3 pendingVelocity_{0, 0, 0};  // set before the body existed
    float ccdRadius_ = 0;            // inscribed sphere of the continuous sweep
    vec3 ccdOffset_{0, 0, 0};        // its centre in the body's frame
    vec3 ccdFrom_{0, 0, 0};          // where it was before the step
    std::uint64_t movedStep_ = 0;    // last physics step it moved in
    bool dirty_ = true;              // shape or mass properties to rebuild
    bool inWorld_ = false;
    int group_ = 0;  // broadphase group it was added with
};

}  // namespace nw
