#pragma once
// A box collider: `size` along the object's own axes, centred on `center`, scaled with the object.

#include "platform/physics/Collider.h"

namespace vr {

class BoxCollider : public Collider {
    VR_COMPONENT(BoxCollider)
public:
    Vec3 size{1, 1, 1};  // full edge lengths, metres (before the object's scale); each > 0

    Shape shape() const override { return Shape::Box; }
    Vec3 ClosestPoint(const Vec3& point) const override;
    Bounds bounds() const override;
    // Half edge lengths in world units (size x |lossy scale| / 2).
    Vec3 worldHalfExtents() const;
};

}  // namespace vr
