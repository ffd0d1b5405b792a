/*
 * Converts between Euler angles, directions and quaternions, and measures and interpolates
 * rotations and vectors. The interpolations clamp t first, and functions that build a rotation
 * return it normalised. The multiplication order in eulerToQuat() and the matrix elements read in
 * quatToEuler() describe the same convention, so they must change together.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace nw {

vec4 Color::clamped() const {
    return {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f),
            std::clamp(a, 0.0f, 1.0f)};
}

quat eulerToQuat(vec3 d) {
    const quat qx = glm::angleAxis(d.x * kDeg2Rad, vec3(1, 0, 0));
    const quat qy = glm::angleAxis(d.y * kDeg2Rad, vec3(0, 1, 0));
    const quat qz = glm::angleAxis(d.z * kDeg2Rad, vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

static float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder such as -0.000001 plus 360 rounds to exactly 360 in a float; this
    // brings it back to 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

vec3 quatToEuler(const quat& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row]. With R = Ry Rx Rz, R(1,2) = -sin x.
    const float r12 = m[2][1];
    // Rounding can push the element just past 1, where asin would give NaN.
    const float x = std::asin(std::clamp(-r12, -1.0f, 1.0f));
    float y, z;
    // Away from the poles both atan2 arguments carry the same positive factor cos x, which
    // cancels. Near 90 degrees of pitch it vanishes, so only yaw and roll combined can be
    // recovered: (90, 30, 10) comes back as about (90, 20, 0), the same rotation.
    if (std::abs(r12) < 0.999999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: roll folds into yaw
        z = 0;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

quat lookRotation(vec3 forward, vec3 up) {
    const float len = glm::length(forward);
    // Written as a negated test so that a NaN length also gives the identity.
    if (!(len > 1e-6f)) return kIdentity;
    const vec3 f = forward / len;
    vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: pick any right that is perpendicular.
        r = glm::cross(vec3(0, 0, 1), f);
        if (glm::length(r) < 1e-6f) r = glm::cross(vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    const vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const quat& a, const quat& b) {
    const float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
    // The cutoff makes angles under about 0.16 degrees read as exactly 0.
    return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

quat slerpClamped(const quat& a, const quat& b, float t) {
    t = clamp01(t);
    quat bb = b;
    // b and -b are the same rotation; the sign with a non-negative dot product gives the shorter
    // arc.
    if (glm::dot(a, b) < 0) bb = -b;
    return glm::normalize(glm::slerp(a, bb, t));
}

quat lerpClamped(const quat& a, const quat& b, float t) {
    t = clamp01(t);
    quat bb = b;
    if (glm::dot(a, b) < 0) bb = -b;
    const quat q(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                 a.z + (bb.z - a.z) * t);
    return glm::normalize(q);
}

vec3 slerpVector(vec3 a, vec3 b, float t) {
    t = clamp01(t);
    const float la = glm::length(a), lb = glm::length(b);
    // A vector of almost no length has no usable direction, so this blends the components
    // directly.
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    const vec3 na = a / la, nb = b / lb;
    const float dot = std::clamp(glm::dot(na, nb), -1.0f, 1.0f);
    const float theta = std::acos(dot);
    const float len = la + (lb - la) * t;
    // For nearly equal directions sin(theta) approaches 0, and the division below would break
    // down.
    if (theta < 1e-5f) return glm::normalize(na + (nb - na) * t) * len;
    vec3 dir;
    if (theta > 3.14159f) {
        // Opposite directions: turn about any perpendicular axis.
        vec3 axis = glm::cross(na, vec3(0, 1, 0));
        if (glm::length(axis) < 1e-6f) axis = glm::cross(na, vec3(1, 0, 0));
        dir = glm::angleAxis(theta * t, glm::normalize(axis)) * na;
    } else {
        const float s = std::sin(theta);
        dir = na * (std::sin((1 - t) * theta) / s) + nb * (std::sin(t * theta) / s);
    }
    return glm::normalize(dir) * len;
}

// Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4. The result must
// fit in an int.
int roundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

bool isFinite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool isFinite(const quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace nw
