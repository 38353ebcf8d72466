#pragma once
// A capsule collider: a cylinder with half-sphere ends along one of the object's axes. `height`
// is the whole length end to end (caps included); a height below 2 x radius gives a sphere.
// The axis scale scales the height; the larger of the other two scales the radius.

#include "platform/physics/Collider.h"

namespace vr {

class CapsuleCollider : public Collider {
    VR_COMPONENT(CapsuleCollider)
public:
    enum class Direction { X = 0, Y = 1, Z = 2 };

    float radius = 0.5f;                 // metres (before scale); > 0
    float height = 2;                    // metres end to end (before scale); >= 0
    Direction direction = Direction::Y;  // the object axis the capsule lies along

    Shape shape() const override { return Shape::Capsule; }
    Vec3 ClosestPoint(const Vec3& point) const override;
    Bounds bounds() const override;
    float worldRadius() const;
    // Half the distance between the centres of the two end caps, world units (>= 0).
    float worldHalfSegment() const;
    // The world-space ends of the capsule's inner segment.
    void WorldSegment(Vec3& a, Vec3& b) const;
};

}  // namespace vr
