/*
 * Geometry of a sphere that follows its object: the world centre and scaled radius are read afresh
 * on each query, so nothing here goes stale when the object moves.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr {

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    DescribeCommon(t);
    t.Field("radius", &SphereCollider::radius, "metres (scaled by the largest axis of the object's scale)");
}

float SphereCollider::worldRadius() const {
    const Vec3 s = glm::abs(gameObject().lossyScale());
    return std::abs(radius) * std::max({s.x, s.y, s.z});
}

// A point inside comes back unchanged, which also keeps a zero length out of the division.
Vec3 SphereCollider::ClosestPoint(const Vec3& point) const {
    const Vec3 c = WorldCenter();
    const Vec3 d = point - c;
    const float len = glm::length(d);
    const float r = worldRadius();
    return len <= r ? point : c + d * (r / len);
}

Bounds SphereCollider::bounds() const {
    const Vec3 c = WorldCenter();
    const Vec3 r(worldRadius());
    return {c - r, c + r};
}

}  // namespace vr
