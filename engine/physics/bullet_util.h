#pragma once
// Internal to the physics facility: conversions and the constants that tie the Bullet
// objects to our components.
#include <btBulletDynamicsCommon.h>

#include "engine/core/math.h"

namespace nw::phys {

// Broadphase groups. Static geometry never pairs with static geometry, triggers pair with
// nothing (their overlaps come from queries), group 0 marks an object that takes part in
// nothing (a body with detectCollisions off).
enum Group : int {
    kGroupNone = 0,
    kGroupDynamic = 1,
    kGroupStatic = 2,
    kGroupKinematic = 4,
    kGroupTrigger = 64,
};
inline int maskOf(int group) {
    switch (group) {
        case kGroupDynamic:
            return kGroupDynamic | kGroupStatic | kGroupKinematic;
        case kGroupStatic:
        case kGroupKinematic:
            return kGroupDynamic;
        default:
            return 0;
    }
}

// btCollisionObject user index: what the user pointer points at.
enum Kind : int {
    kKindCollider = 1,  // a Collider's own object (static solid, trigger, controller)
    kKindBody = 2,      // a Rigidbody's btRigidBody
};

inline btVector3 bt(vec3 v) {
    return {v.x, v.y, v.z};
}
inline vec3 glmv(const btVector3& v) {
    return {float(v.x()), float(v.y()), float(v.z())};
}
inline btQuaternion bt(const quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline quat glmq(const btQuaternion& q) {
    return quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}

// A world matrix split into a rigid pose and a scale (signs of the scale are dropped).
struct Pose {
    vec3 position{0, 0, 0};
    quat rotation{1, 0, 0, 0};
    vec3 scale{1, 1, 1};
};
inline Pose decompose(const glm::mat4& m) {
    Pose p;
    p.position = vec3(m[3]);
    p.scale = vec3(glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2])));
    glm::mat3 r(1.0f);
    for (int i = 0; i < 3; ++i)
        if (p.scale[i] > 1e-12f) r[i] = vec3(m[i]) / p.scale[i];
    p.rotation = glm::normalize(glm::quat_cast(r));
    return p;
}
inline btTransform toBt(const Pose& p) {
    return btTransform(bt(p.rotation), bt(p.position));
}
inline bool finite(const glm::mat4& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j])) return false;
    return true;
}

}  // namespace nw::phys
