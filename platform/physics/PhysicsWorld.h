#pragma once
// The physics of one running scene (a SceneSystem): the colliders and rigid bodies in it,
// the simulation step, the trigger reports and the queries behind Physics.h.
//
// Each physics step (after the FixedUpdate hooks), in this order:
//   1. colliders whose object moved, turned, was rescaled, changed layer or shape are updated
//      (nothing is done for those that did not); kinematic bodies take their object's pose;
//      dynamic bodies whose object was moved by code are teleported there. The solid parts of
//      kinematic bodies (a living enemy's animated ragdoll) are only marked when they move and
//      placed when something may meet them: a ray on their layer or a sphere overlap that
//      comes near, a trigger volume near them, a falling body within a metre and a step's
//      motion of them (every body of a falling body's figure is placed). Far from every
//      falling body they wait asleep where the simulation last had them. No query and no
//      contact can tell the difference; a horde's limbs cost a bound per bone instead of a
//      placement.
//      A moved box, sphere or capsule that is no body's part (an enemy's root box) is filed
//      in the grid that short rays walk at once, and its boxes in Bullet's trees follow only
//      when a trigger volume near it, a sphere overlap, a long ray or a simulated body could
//      meet it.
//   2. the simulation advances by the step (gravity, forces, contacts, joints)
//   3. dynamic bodies set their objects' world pose (parents before children)
//   4. trigger reports, for every pair of colliders of which at least one is a trigger and
//      that overlap (touching, to within a millimetre, counts), pair by pair in the order the
//      colliders entered the world:
//        - OnTriggerEnter on the first step the pair overlaps (that step reports no stay)
//        - OnTriggerStay on every later step while they still overlap
//        - OnTriggerExit on the first step they no longer overlap, and at once when one of
//          the two is disabled or its object deactivated (inside a report: right after that
//          report) or destroyed (when the destruction happens, at the end of the frame)
//      Each report goes to every live component on both colliders' objects, with the other
//      collider (other.isTrigger says whether it is a volume). One report per collider pair:
//      an object with two colliders in a volume gives two stays per step. Colliders on the
//      same object, or moved by the same rigid body, never pair; nor do two mesh colliders.
//      A MissingReference or other error escaping a hook is logged and the reports go on.
//      No reports are made while a scene is being torn down.
// Our per-step work allocates nothing once the pair lists have grown to the scene's needs (Bullet's
// own narrow phase makes a few small allocations a step, as it does without us).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/DebugDraw.h"
#include "platform/base/Math.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneSystem.h"

namespace vr {

class Collider;
class Rigidbody;

class PhysicsWorld final : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    // The physics world of `scene` (every running scene has one; null in the template store).
    static PhysicsWorld* Of(const Scene& scene);

    Vec3 gravity() const;
    void SetGravity(const Vec3& g);  // m/s², default (0, -9.81, 0)

    // --- Queries (see Physics.h) ------------------------------------------------------------
    // `object`, when given, is set to the object hit (null when nothing was).
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance, uint32_t layerMask,
                 const GameObject** object = nullptr);
    int OverlapSphere(const Vec3& center, float radius, std::span<Collider*> out, uint32_t layerMask);

    // Rays and trigger contacts test boxes, spheres and capsules with exact code of ours (tens
    // of nanoseconds a ray, a few hundred a pair) and meshes with Bullet's general tests; true
    // sends every shape through Bullet's (about 1.5 us a ray and several a pair), to compare.
    bool generalShapeTests = false;

    // --- Counts for tests and benchmarks ---------------------------------------------------
    size_t colliderCount() const;
    size_t bodyCount() const;
    // Trigger pairs overlapping after the last step.
    size_t triggerPairCount() const;
    // Reports delivered in the last step (enter + stay + exit, one per pair).
    size_t reportsLastStep() const;

    // --- Debug drawing ---------------------------------------------------------------------
    DebugDrawFlags debugFlags;
    bool recordRays = false;  // keep this frame's rays for DebugDrawWorld
    void DebugDrawWorld(DebugDraw& draw) const;
    void AddDebugLine(const Vec3& from, const Vec3& to, const Color& color);

    // --- Engine side -----------------------------------------------------------------------
    void PhysicsStep(float dt) override;
    void Render() override;  // clears the frame's recorded rays
    void OnSceneEnd() override;

    // Called by colliders and bodies from their hooks.
    void AddCollider(Collider& collider);
    // `reportExits` false: the collider is being freed, its contacts end without reports.
    void RemoveCollider(Collider& collider, bool reportExits = true);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vr
