#pragma once
// Physics queries the game calls: ray casts and sphere overlaps against the colliders of the
// running scene. Everything is in world space, metres. Queries see colliders where their objects
// are right now (objects moved since the last physics step included) and on the layer their
// objects have now; a changed shape field (size, radius...) counts from the next physics step.
// Trigger reports are described in PhysicsWorld.h; rigid bodies in Rigidbody.h.
//
//     RaycastHit hit;
//     if (Raycast(scene(), camera->position(), camera->forward(), hit, 30, LayerBit(11)))
//         if (hit.gameObject->tag == "goal") ...

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/base/Handle.h"
#include "platform/base/Math.h"
#include "platform/physics/Collider.h"

namespace vr {

class GameObject;
class Scene;

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The nearest collider a ray met.
struct RaycastHit {
    Ref<Collider> collider;      // the collider hit
    Ref<GameObject> gameObject;  // its object
    Vec3 point{0};               // where the ray met its surface (world)
    Vec3 normal{0};              // the surface normal there, unit length, facing the ray's origin side
    float distance = 0;          // from the ray's origin to `point`, metres
};

// Casts a ray from `origin` along `direction` (need not be unit length; a zero direction hits
// nothing) up to `maxDistance` metres (kInfinity: no limit, capped at 100 km) and reports the
// nearest collider on a layer in `layerMask`. Trigger volumes are hit like solid colliders.
// A collider that contains the origin is not hit (the ray leaves it without a hit), nor is a
// disabled collider or one whose object is inactive. Cost: about 1 us against 1000 spread
// colliders; no allocation.
bool Raycast(const Scene& scene, const Vec3& origin, const Vec3& direction, RaycastHit& hit,
             float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers);
// The same without a result, for line-of-sight tests.
bool Raycast(const Scene& scene, const Vec3& origin, const Vec3& direction,
             float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers);
// The same giving only the object hit (null when nothing was), for rays cast by the thousand
// whose callers only look at what they met (an enemy's sight ray): no reference is made, nor
// looked up. The object may be read at once, not kept.
const GameObject* RaycastObject(const Scene& scene, const Vec3& origin, const Vec3& direction, float maxDistance,
                                uint32_t layerMask = kDefaultRaycastLayers);

// Every collider on a layer in `layerMask` that touches the sphere of `radius` (>= 0) around
// `center`, trigger volumes included, in a stable order (the order the colliders entered the
// world). Writes at most out.size() colliders and returns how many it found in all (which may
// be more than it wrote). No allocation.
int OverlapSphere(const Scene& scene, const Vec3& center, float radius, std::span<Collider*> out,
                  uint32_t layerMask = kAllLayers);
// The same into a new list of references (allocates; fine outside per-frame paths of many objects).
std::vector<Ref<Collider>> OverlapSphere(const Scene& scene, const Vec3& center, float radius,
                                         uint32_t layerMask = kAllLayers);

// Shows a line from `start` along `direction` (its length is the line's length) in the debug
// view for this frame (see DebugDraw.h). Kept only while debug drawing of rays is on.
void DrawRay(const Scene& scene, const Vec3& start, const Vec3& direction, Color color = {1, 0, 0, 1});
// Shows a wire sphere (three circles) of `radius` metres around `center` the same way. Costs
// nothing while debug drawing of rays is off.
void DrawWireSphere(const Scene& scene, const Vec3& center, float radius, Color color = {1, 0, 0, 1});

}  // namespace vr
