#pragma once
// The armed police enemy. It runs once toward where the player was when it started; within
// `viewDistance` of the player it stops and turns to face the player every frame. From the
// first time its 12-metre sight ray meets the player it fires on a countdown, with a muzzle
// flash, each shot one PlayerController::Damage. It dies as a ragdoll, its flash hidden, and
// is removed 20 seconds after death.
//
// Its object carries an Animator ("Stage" 0, 1 running, 2 attacking), an AudioSource, a
// NavMeshAgent, a NavMeshObstacle, a BoxCollider on layer 11 with the tag "goal", and child
// rigid bodies forming the ragdoll. It schedules nothing. Per frame: one distance test, one
// 12 m ray; no allocation.

#include <vector>

#include "enemies/GroundEnemy.h"

namespace vr {

class Swat : public GroundEnemy {
    VR_COMPONENT(Swat)
public:
    // --- Designer-set fields (and those of GroundEnemy) --------------------------------------
    Ref<GameObject> psShot;      // the muzzle flash: an object with a ParticleSystem
    float viewDistance = 4;      // closer than this (strictly) to the player, metres: stop and face it
    std::vector<Ref<Rigidbody>> bones;  // the ragdoll; refilled at each switch like Zombie's

    // --- Operations --------------------------------------------------------------------------
    // Takes a hit of `dam` health (the gun, death zones): blood, and death at exactly 0.
    void Damage(float dam);

    void Start() override;
    void Update() override;

private:
    // Once, at start: "Stage" 0, a draw of the running sound, the run to the player.
    void StartStage();
    void RagDollTurnOff(bool stage);
    void Run();
    void LookAtEnemy();
    void EventShot();
    void timerEnded();
    void Death();

    int randSound = 0;
    float rayDistance = 12;      // the sight ray's length, metres
};

}  // namespace vr
