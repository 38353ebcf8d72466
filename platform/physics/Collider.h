#pragma once
// The base of every collider: a shape attached to a scene object that rays, sphere overlaps and
// trigger volumes see, and that rigid bodies collide with.
//
// A collider follows its object's world transform: whatever moves the object (code, an agent,
// an animation, a rigid body), the collider is where the object is at the next physics step
// and at every query. It takes part while it is enabled and its object is active in the
// hierarchy; switching either off, or destroying the object, takes it out of the world at once
// (and ends its trigger contacts with leave reports). Its object's `layer` (0..31) is the
// collider's layer for ray masks.
//
// Trigger reports (Component::OnTriggerEnter/Stay/Exit, see PhysicsWorld.h for the exact rules)
// go to every live component on the objects of both colliders, with the other collider.

#include <cstdint>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace vr {

class PhysicsWorld;
class Rigidbody;
struct ColliderSlot;

// An axis-aligned box in world space, metres.
struct Bounds {
    Vec3 min{0};
    Vec3 max{0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool Contains(const Vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
};

class Collider : public Component {
    // First, so that the designer-set fields below lie beside the shapes' own fields at the end
    // of the record: the physics step reads them all of every collider.
    friend class PhysicsWorld;
    ColliderSlot* slot_ = nullptr;  // owned by the world while the collider is in it
    PhysicsWorld* world_ = nullptr;

public:
    // Not a component type of its own: scene files name BoxCollider, SphereCollider, ...
    static constexpr const char* kTypeName = "Collider";
    enum class Shape { Box, Sphere, Capsule, Mesh };

    ~Collider() override;

    // --- Designer-set fields (shared by every shape) ---------------------------------------
    bool isTrigger = false;  // a volume: reports enter/stay/leave, rigid bodies pass through it; rays hit it
    Vec3 center{0};          // the shape's centre in the object's own axes, metres (scaled with the object)

    // --- Queries ---------------------------------------------------------------------------
    virtual Shape shape() const = 0;
    // The rigid body that moves this collider: the one on its own object, else the nearest
    // ancestor's; null for a static or code-moved collider.
    Rigidbody* attachedRigidbody() const;
    // The point of the collider nearest to `point` (world); `point` itself when it is inside.
    // Exact for boxes, spheres and capsules; for meshes the nearest point on a triangle.
    virtual Vec3 ClosestPoint(const Vec3& point) const = 0;
    // The world-space box around the collider as it stands now.
    virtual Bounds bounds() const = 0;
    // True while the collider is in the physics world (enabled, object active and not destroyed).
    bool inWorld() const { return slot_ != nullptr; }

    // --- Hooks -----------------------------------------------------------------------------
    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider() = default;
    // The world position of `center` (the object's transform applied to it).
    Vec3 WorldCenter() const;
    // Shared field registration for the concrete shapes.
    template <typename T>
    static void DescribeCommon(TypeBuilder<T>& t);
};

template <typename T>
void Collider::DescribeCommon(TypeBuilder<T>& t) {
    t.template Field<bool>("isTrigger", &T::isTrigger, "a volume: reports enter, stay and leave; rigid bodies pass through it; rays hit it");
    t.template Field<Vec3>("center", &T::center, "the shape's centre in the object's own axes, metres (scaled with the object)");
}

// Bit masks over the 32 layers for rays and overlaps.
inline constexpr uint32_t kAllLayers = 0xffffffffu;
// Layer 2 is the layer that rays ignore unless a mask names it.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
// The mask of one layer (0..31): LayerBit(11) == 2048.
inline constexpr uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

}  // namespace vr
