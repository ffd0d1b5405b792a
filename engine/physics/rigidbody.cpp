/*
 * Keeps a body's settings and passes changes on to the physics system and the Bullet body. A
 * setter stores its value before it calls bodyChanged, and without a system it only stores it.
 * Motion calls act on the Bullet body when there is one; until then linear velocity and impulses
 * gather in pendingVelocity_, while spin and forces are dropped. Once it has a Bullet body, a
 * kinematic body ignores them all.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/core/engine.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/physics_system.h"

namespace nw {

using namespace phys;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // The system's list holds plain pointers, so a body that is still registered leaves it before
    // its memory goes.
    if (system_) system_->removeBody(*this);
}

void Rigidbody::describe(FieldTable<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass_);
    t.field("isKinematic", &Rigidbody::kinematic_);
    t.field("useGravity", &Rigidbody::useGravity_);
    t.field("detectCollisions", &Rigidbody::detectCollisions_);
    t.field("collisionDetection", &Rigidbody::detection_);
    t.field("drag", &Rigidbody::drag_);
    t.field("angularDrag", &Rigidbody::angularDrag_);
}

void Rigidbody::onEnable() {
    if (PhysicsSystem* p = physicsOf(engine())) p->addBody(*this);
}

void Rigidbody::onDisable() {
    if (system_) system_->removeBody(*this);
}

bool Rigidbody::refuse(vec3 v, const char* what) const {
    // True tells the caller to drop the value: a NaN or infinity given to Bullet would spread into
    // the pose.
    if (isFinite(v)) return false;
    engine().log().warn(std::string("physics: ") + what + " for \"" + gameObject().name() +
                        "\" is not finite; ignored");
    return true;
}

// Setters are cheap when nothing changes: items set their flags every frame.
void Rigidbody::setMass(float kg) {
    // NaN <= 0 is false, so only the finite test catches NaN.
    if (!std::isfinite(kg) || kg <= 0) {
        engine().log().warn("physics: mass of \"" + gameObject().name() +
                            "\" must be a positive number; ignored");
        return;
    }
    if (kg == mass_) return;
    mass_ = kg;
    // Of the setters, only this one marks the shape or mass properties for a rebuild.
    dirty_ = true;
    if (system_) system_->bodyChanged(*this);
}

void Rigidbody::setKinematic(bool on) {
    if (on == kinematic_) return;
    kinematic_ = on;
    if (system_) system_->bodyChanged(*this);
}

void Rigidbody::setUseGravity(bool on) {
    if (on == useGravity_) return;
    useGravity_ = on;
    if (system_) system_->bodyChanged(*this);
}

void Rigidbody::setDetectCollisions(bool on) {
    if (on == detectCollisions_) return;
    detectCollisions_ = on;
    if (system_) system_->bodyChanged(*this);
}

void Rigidbody::setCollisionDetection(CollisionDetection mode) {
    if (mode == detection_) return;
    detection_ = mode;
    if (system_) system_->bodyChanged(*this);
}

void Rigidbody::setDrag(float d) {
    if (!std::isfinite(d) || d < 0) return;
    drag_ = d;
    if (system_) system_->bodyChanged(*this);
}

void Rigidbody::setAngularDrag(float d) {
    if (!std::isfinite(d) || d < 0) return;
    angularDrag_ = d;
    if (system_) system_->bodyChanged(*this);
}

vec3 Rigidbody::velocity() const {
    // Reads back what setVelocity and addImpulse stored, even when the body is kinematic.
    if (!body_) return pendingVelocity_;
    if (kinematic_) return vec3(0);
    return glmv(body_->getLinearVelocity());
}

void Rigidbody::setVelocity(vec3 v) {
    if (refuse(v, "velocity")) return;
    if (!body_) {
        pendingVelocity_ = v;
        return;
    }
    if (kinematic_) return;
    body_->setLinearVelocity(bt(v));
    // Setting a velocity does not wake a body Bullet has put to sleep, and asleep it would not
    // move.
    body_->activate(true);
}

vec3 Rigidbody::angularVelocity() const {
    return body_ && !kinematic_ ? glmv(body_->getAngularVelocity()) : vec3(0);
}

void Rigidbody::setAngularVelocity(vec3 w) {
    if (refuse(w, "angular velocity") || !body_ || kinematic_) return;
    body_->setAngularVelocity(bt(w));
    body_->activate(true);
}

void Rigidbody::addImpulse(vec3 impulse) {
    if (refuse(impulse, "impulse")) return;
    if (!body_) {
        // Without a body the impulse becomes speed at once: 6 newton-seconds on 2 kg add 3 m/s.
        if (mass_ > 0) pendingVelocity_ += impulse / mass_;
        return;
    }
    if (kinematic_) return;
    body_->applyCentralImpulse(bt(impulse));
    body_->activate(true);
}

void Rigidbody::addForce(vec3 force) {
    if (refuse(force, "force") || !body_ || kinematic_) return;
    // Bullet sums forces until the world steps, so several calls before one step add up.
    body_->applyCentralForce(bt(force));
    body_->activate(true);
}

}  // namespace nw
