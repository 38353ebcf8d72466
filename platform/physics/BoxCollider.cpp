/*
 * Answers nearest-point and bounding-box queries for a box that may be rotated, working from its
 * world centre, its rotation and its scaled half extents.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr {

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    DescribeCommon(t);
    t.Field("size", &BoxCollider::size, "edge lengths in the object's own axes, metres (scaled with the object)");
}

// The absolute value keeps the extents from going negative under a mirrored scale, which the clamp
// between -h and h relies on.
Vec3 BoxCollider::worldHalfExtents() const { return glm::abs(size * gameObject().lossyScale()) * 0.5f; }

Vec3 BoxCollider::ClosestPoint(const Vec3& point) const {
    const Quat r = gameObject().rotation();
    const Vec3 c = WorldCenter();
    const Vec3 h = worldHalfExtents();
    const Vec3 local = glm::inverse(r) * (point - c);
    return c + r * glm::clamp(local, -h, h);
}

Bounds BoxCollider::bounds() const {
    const glm::mat3 m = glm::mat3_cast(gameObject().rotation());
    const Vec3 h = worldHalfExtents();
    // Projects the three rotated half edges onto each world axis: half extents of 1 turned 45
    // degrees about y reach about 1.41 along x and z.
    const Vec3 e = glm::abs(m[0]) * h.x + glm::abs(m[1]) * h.y + glm::abs(m[2]) * h.z;
    const Vec3 c = WorldCenter();
    return {c - e, c + e};
}

}  // namespace vr
