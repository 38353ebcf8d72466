#pragma once
// The blast: a short-lived object (tag "Explotion", with a collider, so that point awards and
// machines see it) that for 2 s sweeps a sphere of `Radius` around itself every frame, on all
// layers. Every object found that carries a CanBeDestroyed is wrecked (its Dead); every loose
// piece of debris (tag "Crash_block") that has no rigid body yet is removed at once in economy
// mode, or else given a rigid body, flung by an explosion force of `Force` (radius `Radius`,
// lifted by 3 m) and removed 1 s later. Debris that already has a rigid body is left alone, so a
// piece is flung once; a wrecked object is gone for the game at once, so it is wrecked once.
//
// The blast removes its own object 2 s after its first frame. `Radius` 0 reaches only colliders
// touching its centre. Trigger_explo writes `Radius` on its template before and after each copy.
// Per frame: one sphere overlap into a fixed buffer; no allocation unless more than 64
// colliders are in reach.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Collider;

class Explotion : public Component {
    VR_COMPONENT(Explotion)
public:
    bool maxEconomyRam = true;  // debris is removed instead of being flung
    float Radius = 0;           // metres: the swept sphere, also the reach of the push
    float Force = 0;            // newtons at the centre, falling to 0 at Radius
    bool b = true;              // nothing reads it

    // The upward lift of the push, metres below the blast the push is aimed from.
    static constexpr float kLift = 3;
    // Seconds the blast lives from its first frame; seconds flung debris lives after the push.
    static constexpr float kLifetime = 2;
    static constexpr float kDebrisLifetime = 1;

    void Update() override;

private:
    void Reach(Collider& collider);
    bool lifetimeSet_ = false;
};

}  // namespace vr
