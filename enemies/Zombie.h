#pragma once
// The basic ground enemy. It walks toward the player on the navigation mesh, looks ahead with
// a 2-metre sight ray, and once the ray has met the player it attacks on a countdown: each
// attack is one PlayerController::Damage. Hits from the gun go into its health record; at 0 it
// dies as a ragdoll that falls, freezes 4 seconds later and is removed 20 seconds after death.
//
// Its object carries: an Animator with the int parameter "Stage" (0 at each StartStage, 1
// running, 2 attacking), an AudioSource, a NavMeshAgent, a NavMeshObstacle, a BoxCollider on
// layer 11 with the tag "goal" (the collider the gun hits), and child rigid bodies with capsule,
// box or sphere colliders forming the ragdoll.
//
// Scheduled on itself by name: "StartStage" (at start, then every 2 s from 5 s after it) and
// "PreDeath" (4 s after death). Per frame: one 2 m ray and a few field reads; no allocation.

#include <vector>

#include "enemies/GroundEnemy.h"

namespace vr {

class Zombie : public GroundEnemy {
    VR_COMPONENT(Zombie)
public:
    // --- Designer-set fields (and those of GroundEnemy) --------------------------------------
    // The ragdoll's bodies; refilled with every Rigidbody on the object and its children each
    // time the ragdoll is switched, so a designer's list is only a starting value.
    std::vector<Ref<Rigidbody>> bones;
    // Animation variants (at least one); one is chosen at random at start. The second (index 1)
    // comes with an agent speed of 2 m/s and an angular speed of 200 degrees per second.
    std::vector<Asset<AnimatorController>> animatorControllers;

    // --- Operations --------------------------------------------------------------------------
    // Takes a hit of `dam` health: blood, and death when the record reaches exactly 0.
    void Damage(float dam);

    // --- Read-outs (tests, tools) ------------------------------------------------------------
    float attackPeriod() const { return reTime; }
    int randomSound() const { return randSound; }

    void Start() override;
    void Update() override;
    void PrefetchHookReads() const override;

private:
    // Every 2 s: a fresh destination, "Stage" 0 then 1, a new draw of the running sound.
    void StartStage();
    // 4 s after death: the ragdoll freezes, every collider and the audio source go off.
    void PreDeath();
    // true: the ragdoll's bodies follow the animation (kinematic). false: the own box collider
    // goes off and the bodies fall.
    void RagDollTurnOff(bool stage);
    void Run();
    void LookAtEnemy();
    void EventShot();
    void timerEnded();
    void Death();

    Ref<GameObject> startTranform;  // the zombie's own object (a live reference, not a copy)
    int randSound = 0;           // 0..2, drawn at every StartStage; 2 starts the running sound
    float rayDistance = 2;       // the sight ray's length, metres
};

}  // namespace vr
