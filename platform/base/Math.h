#pragma once
// Maths types of the engine (glm), and the operations game code uses on them: game code names
// only these (Vec3, Distance, Normalize...), never glm itself. Axes: +X right, +Y up, +Z forward. A positive yaw turns the
// forward axis from +Z towards +X; a positive pitch tilts it down, as a head nodding.
// Euler angles are in degrees and apply roll (Z), then pitch (X), then yaw (Y).

#include <cmath>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace vr {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// An RGBA colour with components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
};

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

// Rotation from Euler angles in degrees (x = pitch, y = yaw, z = roll).
Quat EulerDegrees(const Vec3& degrees);
inline Quat EulerDegrees(float x, float y, float z) { return EulerDegrees(Vec3{x, y, z}); }
// A turn of `degrees` about the vertical: EulerDegrees(0, degrees, 0) bit for bit, without
// working out the two turns of zero (the crowd turns every walking enemy with it each frame).
Quat YawDegrees(float degrees);
// Euler angles in degrees of `q` (x in -90..90, y and z in 0..360), the inverse of EulerDegrees.
Vec3 ToEulerDegrees(const Quat& q);
// The rotation whose forward axis points along `direction` with its up axis as near `up` as
// possible. A zero direction gives the identity.
Quat LookRotation(const Vec3& direction, const Vec3& up = kUp);

// std::fmod(degrees, 360) to the bit, without a division for the sums of angles a turn meets
// (from 0 to 1080, where taking 360 or 720 away is exact).
inline float Fmod360(float degrees) {
    if (degrees >= 0 && degrees < 1080) return degrees < 360 ? degrees : degrees < 720 ? degrees - 360 : degrees - 720;
    return std::fmod(degrees, 360.0f);
}

// Whether `a` and `b` hold the same bits: a zero that changes sign differs, and a value that is
// not a number is the same as itself (for values kept to skip work that would give the same).
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// --- Vector operations --------------------------------------------------------------------
inline float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
inline Vec3 Cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }
inline float Length(const Vec3& v) { return glm::length(v); }
inline float Distance(const Vec3& a, const Vec3& b) { return glm::distance(a, b); }
// `v` scaled to length 1; a zero vector stays zero.
inline Vec3 Normalize(const Vec3& v) {
    const float n = glm::length(v);
    return n > 0 ? v / n : Vec3(0);
}
// From `a` (t = 0) to `b` (t = 1), not clamped.
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return glm::mix(a, b, t); }
inline float Radians(float degrees) { return glm::radians(degrees); }
inline float Degrees(float radians) { return glm::degrees(radians); }

}  // namespace vr
