#pragma once
// A plain chaser of a mob. It runs to the player's position at start and again whenever its
// sight ray meets anything other than the player; once the ray meets the player it stops and
// attacks on a countdown until death. It dies with "Stage" 3 (a death animation), no ragdoll,
// and is removed 20 seconds after death.
//
// Its object carries an Animator ("Stage" 0, 1 running, 2 attacking, 3 dead), an AudioSource,
// a NavMeshAgent and a BoxCollider on layer 11 with the tag "goal".
// Scheduled on itself by name: "LastEvent" (2 s after death). Per frame: one ray, and a path
// request on the frames the ray meets something else; no allocation.

#include "enemies/GroundEnemy.h"

namespace vr {

class EnemyMob : public GroundEnemy {
    VR_COMPONENT(EnemyMob)
public:
    // --- Designer-set fields (and those of GroundEnemy) --------------------------------------
    // Non-zero: the running sound plays (becomes 1 at start). 0: chance decides once at start
    // (a draw of 0..2; 1 plays it).
    int runSound = 0;
    float rayDistance = 2;       // the sight ray's length, metres

    // --- Operations --------------------------------------------------------------------------
    // Takes a hit of `dam` health (the gun, death zones): blood, and death at exactly 0.
    void Damage(float dam);

    void Start() override;
    void Update() override;

private:
    // Once, at start: "Stage" 0, the running sound decided, the run to the player.
    void StartStage();
    // 2 s after death: the audio source goes off.
    void LastEvent();
    void Run();
    void EventShot();
    void timerEnded();
    void Death();
};

}  // namespace vr
