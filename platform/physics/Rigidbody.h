#pragma once
// A rigid body: makes its object's colliders move under physics. Add it at run time or in the
// scene file; every field may be changed at any time and takes effect at the next physics step.
//
// A dynamic body (isKinematic false) moves its object: after each physics step the object's
// world position and rotation are set from the body. Moving the object by code teleports the
// body (its velocity is kept). A kinematic body is moved by its object's transform (code,
// animation) and pushes dynamic bodies without being pushed.
//
// The body's shape is the solid (non-trigger) box, sphere and capsule colliders on its own
// object and on its descendants that have no Rigidbody of their own (they move with it and do
// not collide with it); its centre of mass is the object's origin. A dynamic body whose nearest ancestor also
// has a Rigidbody is joined to it by a ball joint at the body's origin when `jointToParent` is
// on (a ragdoll's bones); joined bodies do not collide with each other. A ragdoll falls when
// its bodies stop being kinematic and freezes where it lies when they become kinematic again.

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace vr {

class PhysicsWorld;
struct BodySlot;

// How a force is applied (as game engines commonly name them).
enum class ForceMode {
    Force,           // newtons, spread over the next physics step (mass counts)
    Acceleration,    // m/s², spread over the next physics step (mass ignored)
    Impulse,         // newton seconds, at once (mass counts)
    VelocityChange,  // m/s, at once (mass ignored)
};

class Rigidbody : public Component {
    VR_COMPONENT(Rigidbody)
public:
    ~Rigidbody() override;

    float mass = 1;            // kilograms, > 0 (smaller values are taken as 0.001)
    float drag = 0;            // linear damping, 0..1 of the velocity lost per second
    float angularDrag = 0.05f; // angular damping, 0..1 per second
    bool useGravity = true;    // the scene's gravity (0, -9.81, 0) m/s² acts on it
    bool isKinematic = false;  // moved by its transform only; forces do nothing
    bool jointToParent = true; // join to the nearest ancestor body with a ball joint (ragdolls)

    // Metres per second (world). Zero for kinematic bodies and bodies not in the world.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    // Radians per second about each world axis.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);

    // Adds `force` (world) through the centre of mass. Nothing for kinematic bodies.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    // The blast push: a force of `explosionForce` along the direction from the blast centre
    // to the body, falling off linearly with the distance from `explosionPosition` to the
    // nearest point of the body's colliders and reaching 0 at `explosionRadius` (a radius of
    // 0 or less: no fall-off). `upwardsModifier` lowers the centre the direction is taken
    // from by that many metres, so the push also lifts. Exactly:
    //     d = |explosionPosition - nearest point of the body's colliders| (the body's origin
    //         when it has none), nothing happens when explosionRadius > 0 and d > explosionRadius
    //     scale = explosionRadius > 0 ? 1 - d / explosionRadius : 1
    //     c = explosionPosition - (0, upwardsModifier, 0)
    //     dir = normalize(body origin - c), straight up when the origin is at c
    //     AddForce(dir * explosionForce * scale, mode)
    void AddExplosionForce(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

    // A resting body sleeps until something touches, pushes or moves it. A kinematic one never
    // sleeps (WakeUp does nothing to it).
    bool IsSleeping() const;
    void WakeUp();
    // True while the body is in the physics world (live).
    bool inWorld() const { return slot_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    BodySlot* slot_ = nullptr;
    PhysicsWorld* world_ = nullptr;
};

}  // namespace vr
