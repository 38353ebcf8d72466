#pragma once
// Exact ray tests against the simple collider shapes, used by Raycast in place of Bullet's
// general convex cast (which costs about 1.5 us a shape; these cost tens of nanoseconds and
// give the same hits to within a tenth of a millimetre). Inside the physics layer only.
//
// Every test: `origin` and unit `direction` in world space, `maxDistance` in metres. A ray whose
// origin lies inside (or on) the shape does not hit it, as with Bullet's convex shapes, nor does
// one that only touches it (along a face, at an edge, tangent to a round surface). On a
// hit, `distance` is from the origin to the surface and `normal` the unit surface normal there
// (it faces the origin's side).

#include "platform/base/Math.h"

namespace vr {

struct ShapeRayHit {
    float distance = 0;
    Vec3 normal{0};
};

// A box of `halfExtents` centred on `center`, turned by `rotation`.
bool RayBox(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& center, const Quat& rotation,
            const Vec3& halfExtents, ShapeRayHit& hit);
bool RaySphere(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& center, float radius,
               ShapeRayHit& hit);
// A capsule: the points within `radius` of the segment a-b (a == b gives a sphere).
bool RayCapsule(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& a, const Vec3& b,
                float radius, ShapeRayHit& hit);

}  // namespace vr
