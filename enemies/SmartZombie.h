#pragma once
// A zombie that follows the player continuously and runs away when badly hurt. Its
// destination is the player's position, renewed every frame; while its 3-metre sight ray meets
// the player it attacks on a countdown (a hit on anything else ends the attack). The first hit
// that leaves its health below 5000 sends it back to where it started, never to attack again,
// and removes it 4 seconds later. It dies with "Stage" 3 (a death animation), no ragdoll.
//
// Its object carries an Animator ("Stage" 0, 1 running, 2 attacking, 3 dead), an AudioSource,
// a NavMeshAgent, a BoxCollider on layer 11 with the tag "goal", and a trigger volume: when
// the player's collider enters it, the SmartZombie turns to face the player.
// Scheduled on itself by name: "LastEvent" (2 s after death). Per frame: one path request
// (about 1.5 us) and one ray; no allocation.

#include "enemies/GroundEnemy.h"

namespace vr {

class SmartZombie : public GroundEnemy {
    VR_COMPONENT(SmartZombie)
public:
    // --- Designer-set fields (and those of GroundEnemy; `hp` is overwritten with the current
    // health after every hit, and `shot` lasts while the sight ray meets the player) ----------
    // The destination, set at start and every frame (so a designer's value has no effect).
    Vec3 targetPos{0};
    int runSound = 0;            // 1: the running sound loops while it runs
    float rayDistance = 3;       // the sight ray's length, metres

    // The health below which the SmartZombie flees.
    static constexpr float kFleeBelow = 5000;

    // --- Operations --------------------------------------------------------------------------
    // Takes a hit of `dam` health (the gun): blood; below 5000 it flees and goes 4 s later;
    // at exactly 0 it dies.
    void Damage(float dam);

    // --- Read-outs (tests, tools) ------------------------------------------------------------
    bool isFleeing() const { return runToSafe; }
    const Vec3& startPosition() const { return startPos; }

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

private:
    // Once, at start: "Stage" 0, the running sound, the run to the player.
    void StartStage();
    // 2 s after death: the audio source goes off.
    void LastEvent();
    void Run();
    void EventShot();
    void timerEnded();
    void Death();

    bool runToSafe = false;      // fleeing to its start position
    Vec3 startPos{0};            // its own position at start
};

}  // namespace vr
