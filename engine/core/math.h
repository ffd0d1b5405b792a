#pragma once
// Vector and rotation helpers with the game's conventions: Y up, X right, Z forward
// (left-handed), metres, angles in degrees at every interface. Euler angles (x, y, z):
// x pitches the view down, y yaws right, z rolls; a rotation from Euler angles applies
// z first, then x, then y.

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace nw {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

// Colour on a 0-to-1 scale; values above 1 draw as 1, alpha below 0 as transparent.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    vec4 clamped() const;  // each channel clamped to 0..1
};

inline constexpr float kRad2Deg = 57.29578f;
inline constexpr float kDeg2Rad = 1.0f / kRad2Deg;

inline const quat kIdentity{1, 0, 0, 0};  // (w, x, y, z) constructor order

// Rotation from Euler angles in degrees: z first, then x, then y.
quat eulerToQuat(vec3 degrees);
// Euler angles in degrees, each in [0, 360).
vec3 quatToEuler(const quat& q);
// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as it can be.
// A zero forward gives the identity.
quat lookRotation(vec3 forward, vec3 up = {0, 1, 0});
// The angle in degrees between two rotations, as the monster's view test computes it:
// d = min(|dot|, 1); 0 when d > 0.999999, else 2 acos(d) in degrees.
float angleBetween(const quat& a, const quat& b);
// Spherical interpolation of rotations, t clamped to 0..1, along the shorter arc.
quat slerpClamped(const quat& a, const quat& b, float t);
// Normalised linear interpolation of rotations, t clamped to 0..1, along the shorter arc.
quat lerpClamped(const quat& a, const quat& b, float t);
// Spherical interpolation of 3-vectors treated as directions with lengths: the direction
// turns by the angle, the length changes linearly; t clamped to 0..1.
vec3 slerpVector(vec3 a, vec3 b, float t);
// Rounds to the nearest whole number, halves to the even neighbour.
int roundHalfEven(double v);
float clamp01(float v);
bool isFinite(vec3 v);
bool isFinite(const quat& q);

}  // namespace nw
