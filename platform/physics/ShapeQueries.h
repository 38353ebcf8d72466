#pragma once
// Exact tests on the simple collider shapes (boxes, spheres, capsules) that the physics world
// uses in place of Bullet's general ones: rays (Bullet's convex cast costs about 1.5 us a shape
// and stops up to a few centimetres short; these cost tens of nanoseconds and meet the surface)
// and whether two shapes touch (for trigger volumes: Bullet's contact pass costs several
// microseconds a pair, these a few hundred nanoseconds). Inside the physics layer only.
//
// Rays:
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

// A simple shape in world space.
// What a box or a sphere reads comes first (48 bytes), so that one lying at the start of a
// cache line is read in one.
struct SimpleShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Sphere;
    float radius = 0;     // sphere, capsule
    Vec3 center{0};       // box, sphere
    Quat rotation{1, 0, 0, 0};  // box
    Vec3 halfExtents{0};  // box
    Vec3 a{0}, b{0};      // capsule: the ends of its inner segment
};

bool RayShape(const SimpleShape& shape, const Vec3& origin, const Vec3& direction, float maxDistance, ShapeRayHit& hit);

// A box of `halfExtents` centred on `center`, turned by `rotation`.
bool RayBox(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& center, const Quat& rotation,
            const Vec3& halfExtents, ShapeRayHit& hit);
bool RaySphere(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& center, float radius,
               ShapeRayHit& hit);
// A capsule: the points within `radius` of the segment a-b (a == b gives a sphere).
bool RayCapsule(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& a, const Vec3& b,
                float radius, ShapeRayHit& hit);

// True when the two shapes overlap or come within `tolerance` metres of each other.
bool Touching(const SimpleShape& x, const SimpleShape& y, float tolerance);

}  // namespace vr
