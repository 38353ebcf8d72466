/*
 * Treats a capsule as an inner segment with a radius around it. worldRadius and worldHalfSegment
 * scale the fields, WorldSegment places the segment in the world, and both queries work from that
 * segment.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr {

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    t.Enum<Direction>("Direction", {{"X", Direction::X}, {"Y", Direction::Y}, {"Z", Direction::Z}});
    DescribeCommon(t);
    t.Field("radius", &CapsuleCollider::radius, "metres, before scale; above 0");
    t.Field("height", &CapsuleCollider::height, "metres end to end, before scale");
    t.Field("direction", &CapsuleCollider::direction, "the object axis the capsule lies along");
}

// Clamped because the result indexes a three-component vector; an enum value outside 0..2 would
// read past it.
static int AxisOf(CapsuleCollider::Direction d) { return std::clamp(static_cast<int>(d), 0, 2); }

float CapsuleCollider::worldRadius() const {
    const Vec3 s = glm::abs(gameObject().lossyScale());
    const int a = AxisOf(direction);
    return std::abs(radius) * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
}

float CapsuleCollider::worldHalfSegment() const {
    const Vec3 s = glm::abs(gameObject().lossyScale());
    // Takes the caps off the scaled half height. Along Y with radius 0.5, height 2 and scale (1,
    // 3, 2), the radius is 1 and this gives 3 - 1 = 2; a short capsule stops at 0.
    return std::max(0.0f, std::abs(height) * s[AxisOf(direction)] * 0.5f - worldRadius());
}

void CapsuleCollider::WorldSegment(Vec3& a, Vec3& b) const {
    Vec3 axis(0);
    axis[AxisOf(direction)] = 1;
    const Vec3 c = WorldCenter();
    const Vec3 half = gameObject().rotation() * axis * worldHalfSegment();
    a = c - half;
    b = c + half;
}

Vec3 CapsuleCollider::ClosestPoint(const Vec3& point) const {
    Vec3 a, b;
    WorldSegment(a, b);
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // A capsule shrunk to a sphere has a zero-length segment, so t stays 0 instead of dividing by
    // zero.
    const float t = len2 > 0 ? std::clamp(glm::dot(point - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec3 q = a + ab * t;
    const Vec3 d = point - q;
    const float len = glm::length(d);
    const float r = worldRadius();
    // A point on the segment itself has len 0 and returns here, before the division.
    return len <= r ? point : q + d * (r / len);
}

Bounds CapsuleCollider::bounds() const {
    Vec3 a, b;
    WorldSegment(a, b);
    const Vec3 r(worldRadius());
    return {glm::min(a, b) - r, glm::max(a, b) + r};
}

}  // namespace vr
