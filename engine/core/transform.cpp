/*
 * Setters for local and world space alike store only local values and mark the subtree stale;
 * getters rebuild world values on demand, bringing the parent chain up to date first. World
 * setters therefore convert through the parent as it stands at that moment. A write to a local
 * field has to be followed by touched(), or cached world values outlive it.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace nw {

void Transform::setLocalPosition(vec3 p) {
    localPosition_ = p;
    touched();
}
void Transform::setLocalRotation(const quat& q) {
    localRotation_ = glm::normalize(q);
    touched();
}
void Transform::setLocalScale(vec3 s) {
    localScale_ = s;
    touched();
}

// Several writes between two reads walk the subtree once: the second call finds dirty_ set and
// returns, so version_ rises once per change from clean to dirty.
void Transform::touched() {
    if (dirty_) return;  // its descendants are dirty already
    dirty_ = true;
    ++version_;
    for (Transform* c : children_) c->touched();
}

void Transform::refresh() const {
    glm::mat4 m = glm::mat4_cast(localRotation_);
    m[0] *= localScale_.x;
    m[1] *= localScale_.y;
    m[2] *= localScale_.z;
    m[3] = vec4(localPosition_, 1);
    if (parent_) {
        // localToWorld() must come first: it refreshes the parent, and the two lines below read
        // the parent's cached fields directly.
        world_ = parent_->localToWorld() * m;
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        world_ = m;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

vec3 Transform::position() const {
    return parent_ ? vec3(localToWorld()[3]) : localPosition_;
}

quat Transform::rotation() const {
    if (dirty_) refresh();
    return worldRotation_;
}

vec3 Transform::lossyScale() const {
    if (dirty_) refresh();
    return worldScale_;
}

void Transform::setPosition(vec3 p) {
    localPosition_ = parent_ ? vec3(parent_->worldToLocal() * vec4(p, 1)) : p;
    touched();
}

void Transform::setRotation(const quat& q) {
    localRotation_ =
        parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    touched();
}

void Transform::setPositionAndRotation(vec3 p, const quat& q) {
    setPosition(p);
    setRotation(q);
}

void Transform::rotate(vec3 e) {
    setLocalRotation(localRotation_ * eulerToQuat(e));
}

void Transform::rotateWorld(vec3 e) {
    setRotation(eulerToQuat(e) * rotation());
}

void Transform::lookAt(vec3 point, vec3 up) {
    const vec3 d = point - position();
    if (glm::length(d) < 1e-6f) return;
    setRotation(lookRotation(d, up));
}

// A quarter turn about +y through the origin takes (0, 0, 1) to (1, 0, 0) and turns the heading
// with it.
void Transform::rotateAround(vec3 point, vec3 axis, float degrees) {
    if (glm::length(axis) < 1e-9f) return;
    const quat q = glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
    const vec3 p = position();
    setPosition(point + q * (p - point));
    setRotation(q * rotation());
}

vec3 Transform::transformPoint(vec3 local) const {
    return vec3(localToWorld() * vec4(local, 1));
}

vec3 Transform::inverseTransformPoint(vec3 world) const {
    return vec3(worldToLocal() * vec4(world, 1));
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (parent && parent->isChildOf(*this)) return;  // would make a cycle
    // Read all three under the old parent; rotation() also leaves this transform clean, so a later
    // touched() does not return early.
    const vec3 wp = position();
    const quat wr = rotation();
    const vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    hierarchyChanged();
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        const vec3 ps = parent_ ? parent_->lossyScale() : vec3(1);
        // Divides per axis: world scale 2 under a parent of scale 4 becomes 0.5. Where the
        // parent's scale is 0, the world scale is kept as the local one, avoiding a division by
        // zero.
        localScale_ = vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    touched();
    owner_->parentChanged();
}

}  // namespace nw
