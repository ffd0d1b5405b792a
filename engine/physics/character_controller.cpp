#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/physics_system.h"

namespace nw {

using namespace phys;

namespace {

// A capsule whose size changes in place: crouching resizes it every frame, and a new
// shape each time would allocate and re-pair the broadphase.
class ResizableCapsule : public btCapsuleShape {
  public:
    ResizableCapsule(btScalar radius, btScalar cylinder) : btCapsuleShape(radius, cylinder) {}
    void resize(btScalar radius, btScalar cylinder) {
        m_implicitShapeDimensions.setValue(radius, 0.5f * cylinder, radius);
        m_collisionMargin = radius;  // a capsule is all margin
    }
};

struct SweepQuery : btCollisionWorld::ConvexResultCallback {
    const PhysicsSystem* sys = nullptr;
    const btCollisionObject* self = nullptr;
    btVector3 motion{0, 0, 0};
    btVector3 normal{0, 1, 0};
    bool needsCollision(btBroadphaseProxy* p) const override {
        return sys->blocks(self, static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
        btVector3 n =
            inWorld ? r.m_hitNormalLocal
                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(motion) >= 0) {
            // Triangles have two sides; a convex shape we move away from does not stop us.
            if (!r.m_hitCollisionObject->getCollisionShape()->isConcave())
                return m_closestHitFraction;
            n = -n;
        }
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            normal = n.fuzzyZero() ? -motion.normalized() : n.normalized();
        }
        return m_closestHitFraction;
    }
};

// The deepest penetration of the capsule, as the push that ends it.
struct PenetrationQuery : btCollisionWorld::ContactResultCallback {
    const PhysicsSystem* sys = nullptr;
    const btCollisionObject* self = nullptr;
    btScalar deepest = 0;
    btVector3 push{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* p) const override {
        return sys->blocks(self, static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const btScalar d = cp.getDistance();
        if (d >= deepest) return 0;
        deepest = d;
        // The normal points from B to A; we are whichever side we are.
        push = (w0->getCollisionObject() == self ? 1 : -1) * cp.m_normalWorldOnB;
        return 0;
    }
};

vec3 scaleOf(const glm::mat4& m) {
    return {glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2]))};
}

}  // namespace

struct CharacterController::Sweep {
    bool hit = false;
    float fraction = 1;
    vec3 normal{0, 1, 0};
};

CharacterController::CharacterController() {
    controller_ = true;
}

void CharacterController::describe(FieldTable<CharacterController>& t) {
    t.field("height", &CharacterController::height).range(0, 100);
    t.field("radius", &CharacterController::radius).range(0, 100);
    t.field("center", &Collider::center).range(-100, 100);
    t.field("skinWidth", &CharacterController::skinWidth);
    t.field("stepOffset", &CharacterController::stepOffset).range(0, 100);
    t.field("slopeLimit", &CharacterController::slopeLimit);
}

std::unique_ptr<btCollisionShape> CharacterController::makeShape(vec3 scale, bool,
                                                                 std::string& err) {
    if (!std::isfinite(radius) || !std::isfinite(height) || radius <= 0 || height <= 0)
        return err = "character controller radius and height must be positive numbers", nullptr;
    const float r = radius * std::max(scale.x, scale.z);
    const float h = std::max(height * scale.y, 2 * r);
    return std::make_unique<ResizableCapsule>(r, h - 2 * r);
}

glm::mat4 CharacterController::shapeFrame(const glm::mat4& objectWorld) const {
    // Upright whatever the object's rotation (the player pitches its view with it).
    return glm::translate(glm::mat4(1), vec3(objectWorld[3]) + center * scaleOf(objectWorld));
}

vec3 CharacterController::worldCenter() const {
    const glm::mat4 m = transform().localToWorld();
    return vec3(m[3]) + center * scaleOf(m);
}

void CharacterController::appendTriangles(std::vector<vec3>&, std::vector<std::uint32_t>&) const {
    // A moving body is no part of the level's geometry.
}

void CharacterController::resizeShape() {
    if (!shape_ || !system_) return;
    const float r = radius * std::max(builtScale_.x, builtScale_.z);
    const float h = std::max(height * builtScale_.y, 2 * r);
    static_cast<ResizableCapsule*>(shape_.get())->resize(r, h - 2 * r);
    paramsBuilt();
    if (object_ && object_->getBroadphaseHandle()) system_->world().updateSingleAabb(object_.get());
}

void CharacterController::setHeight(float h) {
    if (!std::isfinite(h) || h <= 0) {
        engine().log().warn("physics: character controller height of \"" + gameObject().name() +
                            "\" must be a positive number; ignored");
        return;
    }
    height = h;
    resizeShape();
}

void CharacterController::setRadius(float r) {
    if (!std::isfinite(r) || r <= 0) {
        engine().log().warn("physics: character controller radius of \"" + gameObject().name() +
                            "\" must be a positive number; ignored");
        return;
    }
    radius = r;
    resizeShape();
}

bool CharacterController::walkable(vec3 n) const {
    const float limit = std::clamp(slopeLimit, 0.0f, 90.0f);
    return n.y >= std::cos(limit * kDeg2Rad) - 1e-4f;
}

float CharacterController::radiusWorld() const {
    return radius * std::max(builtScale_.x, builtScale_.z);
}

float CharacterController::halfCylinder() const {
    const float r = radiusWorld();
    return 0.5f * std::max(height * builtScale_.y - 2 * r, 0.0f);
}

bool CharacterController::surfaceBelow(vec3 contact, vec3 normal, vec3& surface) const {
    vec3 inward(-normal.x, 0, -normal.z);
    inward = glm::length(inward) > 1e-4f ? glm::normalize(inward) * 0.02f : vec3(0);
    const btVector3 from = bt(contact + inward + vec3(0, 0.05f, 0));
    const btVector3 to = bt(contact + inward - vec3(0, 0.1f, 0));
    struct Ray : btCollisionWorld::ClosestRayResultCallback {
        const PhysicsSystem* sys;
        const btCollisionObject* self;
        Ray(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
        bool needsCollision(btBroadphaseProxy* p) const override {
            return sys->blocks(self, static_cast<const btCollisionObject*>(p->m_clientObject));
        }
    } ray(from, to);
    ray.sys = system_;
    ray.self = object_.get();
    system_->world().rayTest(from, to, ray);
    if (!ray.hasHit()) return false;
    surface = glm::normalize(glmv(ray.m_hitNormalWorld));
    return true;
}

void CharacterController::placeObject(vec3 pos) const {
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(pos)));
    if (object_->getBroadphaseHandle()) system_->world().updateSingleAabb(object_.get());
}

CharacterController::Sweep CharacterController::sweep(vec3 from, vec3 to) const {
    Sweep s;
    SweepQuery q;
    q.sys = system_;
    q.self = object_.get();
    q.motion = bt(to - from);
    const btTransform a(btQuaternion::getIdentity(), bt(from));
    const btTransform b(btQuaternion::getIdentity(), bt(to));
    system_->world().convexSweepTest(static_cast<const btConvexShape*>(shape_.get()), a, b, q, 0);
    if (q.m_closestHitFraction < 1) {
        s.hit = true;
        s.fraction = float(q.m_closestHitFraction);
        s.normal = glmv(q.normal);
    }
    return s;
}

vec3 CharacterController::depenetrate(vec3 pos, unsigned& flags) const {
    for (int i = 0; i < 4; ++i) {
        placeObject(pos);
        PenetrationQuery q;
        q.sys = system_;
        q.self = object_.get();
        system_->world().contactTest(object_.get(), q);
        if (q.deepest > -1e-4f || q.push.fuzzyZero()) break;
        const vec3 n = glm::normalize(glmv(q.push));
        pos += n * (float(-q.deepest) + 1e-3f);
        if (walkable(n)) flags |= kCollisionBelow;
    }
    return pos;
}

// How far a slide leans away from the surface it follows (as a slope: 1 cm a metre).
constexpr float kLeaveSurface = 0.01f;

// One pass of collide and slide. The side pass treats surfaces steeper than the slope
// limit as upright walls, so that they are not climbed; the down pass stops on walkable
// ground and slides down anything steeper; the up pass stops at the first ceiling.
vec3 CharacterController::slide(vec3 pos, vec3 motion, Pass pass, float feetY,
                                unsigned& flags) const {
    const float skin = std::max(skinWidth, 0.001f);
    vec3 planes[4];
    int np = 0;
    vec3 remaining = motion;
    for (int iter = 0; iter < 6; ++iter) {
        const float d = glm::length(remaining);
        if (d < 1e-6f) break;
        const vec3 dir = remaining / d;
        // The down pass looks one skin further, so that standing still finds the ground.
        const float reach = d + (pass == Pass::Down ? skin : 0.0f);
        const Sweep s = sweep(pos, pos + dir * reach);
        if (!s.hit) {
            pos += remaining;
            break;
        }
        vec3 n = s.normal;
        bool ground = walkable(n);
        if (pass == Pass::Down && !ground && n.y > 0.05f) {
            // The rounded bottom resting on the edge of a step sees a steep normal; what
            // counts is the surface under the edge, and that the edge is low enough.
            const vec3 at = pos + dir * (s.fraction * reach);
            const vec3 contact = at - vec3(0, halfCylinder(), 0) - n * radiusWorld();
            vec3 surface;
            ground = contact.y - feetY <= stepOffset + 0.01f && surfaceBelow(contact, n, surface) &&
                     walkable(surface);
        }
        if (pass == Pass::Down)
            flags |= ground ? kCollisionBelow : kCollisionSides;
        else if (pass == Pass::Up || n.y < -0.3f)
            flags |= kCollisionAbove;
        else
            flags |= kCollisionSides;
        if (pass == Pass::Side && !ground) {
            n.y = 0;
            n = glm::length(n) > 1e-4f ? glm::normalize(n) : -dir;
        }
        const float approach = -glm::dot(dir, n);
        float travel = s.fraction * reach;
        travel -= approach > 1e-3f ? skin / approach : skin;
        travel = std::clamp(travel, 0.0f, d);
        pos += dir * travel;
        if (pass == Pass::Up || (pass == Pass::Down && ground)) break;
        remaining = dir * (d - travel);
        // Slide along this plane, and along the crease where it meets an earlier one. The
        // slid motion leans a little away from the plane: a capsule already touching it
        // (closer than the skin, as after grazing an edge) would otherwise be met by the
        // same surface at once, along its own tangent, and stop dead; leaning away, it also
        // wins its skin back.
        const float into = glm::dot(remaining, n);
        if (into < 0) {
            remaining -= n * into;
            remaining += n * (kLeaveSurface * glm::length(remaining));
        }
        // Planes met before (not this one again) may bar the slid motion: then go along
        // the crease between the two, or nowhere where a third bars that too.
        auto other = [&](int i) { return glm::dot(planes[i], n) < 0.999f; };
        for (int i = 0; i < np; ++i) {
            if (!other(i) || glm::dot(remaining, planes[i]) >= -1e-6f) continue;
            vec3 crease = glm::cross(planes[i], n);
            const float cl = glm::length(crease);
            remaining = cl < 1e-4f ? vec3(0) : crease * (glm::dot(crease, remaining) / (cl * cl));
            for (int j = 0; j < np; ++j)
                if (j != i && other(j) && glm::dot(remaining, planes[j]) < -1e-6f)
                    remaining = vec3(0);
            break;
        }
        bool known = false;
        for (int i = 0; i < np; ++i) known = known || !other(i);
        if (!known && np < 4) planes[np++] = n;
        // Never back against the wanted motion: that is how corners make a body shake.
        if (glm::dot(remaining, motion) <= 0) break;
    }
    return pos;
}

CollisionFlags CharacterController::move(vec3 displacement) {
    if (!isFinite(displacement)) {
        engine().log().warn("physics: move of \"" + gameObject().name() +
                            "\" is not finite; ignored");
        return kCollisionNone;
    }
    const float dt = engine().time().deltaTime;
    if (!system_ || !object_ || !shape_) {
        // Not in a physics world (physics not installed, or the controller is off): the
        // object just moves.
        if (isActiveAndEnabled()) transform().setPosition(transform().position() + displacement);
        return kCollisionNone;
    }
    const vec3 before = worldCenter();
    if (!isFinite(before)) {
        engine().log().warnOnce("physics/move/" + gameObject().name(),
                                "physics: \"" + gameObject().name() +
                                    "\" stands at a non-finite position; it cannot move");
        return kCollisionNone;
    }
    unsigned flags = 0;
    const vec3 start = depenetrate(before, flags);
    const vec3 horizontal(displacement.x, 0, displacement.z);
    const float up = std::max(displacement.y, 0.0f);
    const float down = std::max(-displacement.y, 0.0f);
    const float step =
        (grounded_ && glm::length(horizontal) > 1e-6f) ? std::max(stepOffset, 0.0f) : 0;

    const float feet = start.y - halfCylinder() - radiusWorld();
    auto run = [&](float stepUp, unsigned& f) {
        vec3 p = start;
        if (up + stepUp > 0) p = slide(p, vec3(0, up + stepUp, 0), Pass::Up, feet, f);
        const float raised = std::max(p.y - start.y - up, 0.0f);
        p = slide(p, horizontal, Pass::Side, feet, f);
        return slide(p, vec3(0, -(down + raised), 0), Pass::Down, feet, f);
    };
    unsigned f = flags;
    vec3 pos = run(step, f);
    // Stepping up only counts when it ends on walkable ground; otherwise (a steep slope, the
    // top of a wall) move again without it.
    if (step > 0 && !(f & kCollisionBelow) && pos.y > start.y + up + 1e-3f) {
        f = flags;
        pos = run(0, f);
    }

    const vec3 delta = pos - before;
    transform().setPosition(transform().position() + delta);
    placeObject(pos);
    lastWorld_ = transform().localToWorld();
    system_->markMoved(*this);
    flags_ = CollisionFlags(f);
    grounded_ = (f & kCollisionBelow) != 0;
    velocity_ = dt > 0 ? delta / dt : vec3(0);
    return flags_;
}

}  // namespace nw
