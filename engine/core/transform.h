#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace nw {

class GameObject;

// Position, rotation and scale of a scene object, relative to its parent.
// World values are derived from the parent chain when first asked for and kept until this
// transform or an ancestor changes (a dirty flag per transform). Invariant: a dirty
// transform has only dirty descendants, so marking stops at the first one already dirty.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    vec3 localPosition() const { return localPosition_; }
    quat localRotation() const { return localRotation_; }
    vec3 localScale() const { return localScale_; }
    void setLocalPosition(vec3 p);
    void setLocalRotation(const quat& q);
    void setLocalScale(vec3 s);

    vec3 position() const;
    quat rotation() const;
    vec3 lossyScale() const;
    void setPosition(vec3 p);
    void setRotation(const quat& q);
    void setPositionAndRotation(vec3 p, const quat& q);

    // Euler angles in degrees; reading gives each in [0, 360).
    vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setLocalEulerAngles(vec3 e) { setLocalRotation(eulerToQuat(e)); }
    void setEulerAngles(vec3 e) { setRotation(eulerToQuat(e)); }

    vec3 forward() const { return rotation() * vec3(0, 0, 1); }
    vec3 right() const { return rotation() * vec3(1, 0, 0); }
    vec3 up() const { return rotation() * vec3(0, 1, 0); }

    // Turns by Euler angles in the object's own space.
    void rotate(vec3 eulerDegrees);
    // Turns by Euler angles about the world axes.
    void rotateWorld(vec3 eulerDegrees);
    void lookAt(vec3 worldPoint, vec3 worldUp = {0, 1, 0});
    // Turns the object about a world axis through a world point, position and rotation both.
    void rotateAround(vec3 point, vec3 axis, float degrees);

    vec3 transformPoint(vec3 local) const;
    vec3 inverseTransformPoint(vec3 world) const;
    vec3 transformDirection(vec3 local) const { return rotation() * local; }
    const glm::mat4& localToWorld() const {
        if (dirty_) refresh();
        return world_;
    }
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    Transform* parent() const { return parent_; }
    // Null detaches. keepWorld keeps the world pose (position, rotation, scale); otherwise
    // the local values stay as they are.
    void setParent(Transform* parent, bool keepWorld = true);
    const std::vector<Transform*>& children() const { return children_; }
    bool isChildOf(const Transform& other) const;
    // Changes whenever the world pose may have changed (this transform, an ancestor or the
    // parent itself): an unchanged number means an unchanged pose.
    std::uint32_t version() const { return version_; }

  private:
    friend class GameObject;
    friend class Scene;
    // The local values or the parent changed: this and every descendant must refresh.
    void touched();
    void refresh() const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    vec3 localPosition_{0, 0, 0};
    quat localRotation_{1, 0, 0, 0};
    vec3 localScale_{1, 1, 1};
    // Cached world values, valid while !dirty_.
    mutable glm::mat4 world_{1.0f};
    mutable quat worldRotation_{1, 0, 0, 0};
    mutable vec3 worldScale_{1, 1, 1};
    mutable bool dirty_ = true;
    std::uint32_t version_ = 0;
};

}  // namespace nw
