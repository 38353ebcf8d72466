#include "platform/base/Math.h"

#include <cmath>

namespace vr {

// glm::angleAxis(angle, axis) for an axis whose components are 0 or 1. A turn of exactly +0 is
// the identity quaternion bit for bit (cos 0 = 1, and each axis component times sin 0 = +0)
// without asking for a sine and a cosine: the crowd turns a thousand enemies a frame about
// the vertical alone.
static Quat AboutUnitAxis(float angle, const Vec3& axis) {
    if (std::signbit(angle) || angle != 0) return glm::angleAxis(angle, axis);
    return Quat(1, 0, 0, 0);
}

Quat EulerDegrees(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    return AboutUnitAxis(r.y, kUp) * AboutUnitAxis(r.x, kRight) * AboutUnitAxis(r.z, kForward);
}

Quat YawDegrees(float degrees) {
    // EulerDegrees' product with the two identities it takes for zero pitch and roll: the
    // products are kept (they settle the signs of zeros), the compiler drops the ones by one.
    const Quat identity(1, 0, 0, 0);
    return AboutUnitAxis(glm::radians(degrees), kUp) * identity * identity;
}

Vec3 ToEulerDegrees(const Quat& qIn) {
    // Inverse of yaw(Y) * pitch(X) * roll(Z): read pitch from the forward axis, then yaw,
    // then roll from the right axis.
    const Quat q = glm::normalize(qIn);
    const Vec3 f = q * kForward;
    const float pitch = std::asin(glm::clamp(-f.y, -1.0f, 1.0f));
    float yaw, roll;
    if (std::abs(f.y) < 0.9999f) {
        yaw = std::atan2(f.x, f.z);
        const Quat noRoll = glm::angleAxis(yaw, kUp) * glm::angleAxis(pitch, kRight);
        const Quat rollQ = glm::inverse(noRoll) * q;
        const Vec3 r = rollQ * kRight;
        roll = std::atan2(r.y, r.x);
    } else {
        // Looking straight up or down: put the whole turn into yaw.
        const Vec3 r = q * kRight;
        yaw = std::atan2(-r.z, r.x);
        roll = 0;
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        if (deg >= 359.9995f) deg = 0;
        return deg;
    };
    // Adding 0 turns a negative zero into a plain one, so dumps read "0" not "-0".
    return {glm::degrees(pitch) + 0.0f, wrap(glm::degrees(yaw)), wrap(glm::degrees(roll))};
}

Quat LookRotation(const Vec3& direction, const Vec3& up) {
    const float len = glm::length(direction);
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    const Vec3 f = direction / len;
    Vec3 u = up;
    if (glm::length(glm::cross(u, f)) < 1e-5f) u = std::abs(f.y) < 0.9f ? kUp : kForward;
    // Left-handed basis: right = up x forward.
    const Vec3 r = glm::normalize(glm::cross(u, f));
    const Vec3 realUp = glm::cross(f, r);
    glm::mat3 m(r, realUp, f);
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace vr
