#pragma once
// A sphere collider of `radius` around `center`; the largest axis of the object's scale scales it.

#include "platform/physics/Collider.h"

namespace vr {

class SphereCollider : public Collider {
    VR_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;  // metres (before the object's scale); > 0

    Shape shape() const override { return Shape::Sphere; }
    Vec3 ClosestPoint(const Vec3& point) const override;
    Bounds bounds() const override;
    float worldRadius() const;
};

}  // namespace vr
