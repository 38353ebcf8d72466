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

#include <optional>
#include <vector>

#include "core/Hp.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Swat : public Component {
    VR_COMPONENT(Swat)
public:
    // --- Designer-set fields -----------------------------------------------------------------
    float targetTimeShot = 10;   // the attack countdown, seconds; also the period between shots
    float damPlayer = 10;        // health one shot takes from the player
    bool shot = false;           // attacking; once set, only death clears it
    Ref<GameObject> psShot;      // the muzzle flash: an object with a ParticleSystem
    Asset<AudioClip> audioShot;  // the shot sound (looped while attacking)
    Asset<AudioClip> audioRun;   // the running sound (looped, one start in three)
    Asset<AudioClip> audioDeath; // played once at death
    float hp = 0;                // starting health
    float viewDistance = 4;      // closer than this (strictly) to the player, metres: stop and face it
    Ref<ParticleSystem> psBlood; // played on every hit
    std::vector<Ref<Rigidbody>> bones;  // the ragdoll; refilled at each switch like Zombie's

    // --- Operations --------------------------------------------------------------------------
    // Takes a hit of `dam` health (the gun, death zones): blood, and death at exactly 0.
    void Damage(float dam);

    // --- Read-outs (tests, tools) ------------------------------------------------------------
    bool isDead() const { return death; }
    const std::optional<Hp>& health() const { return hpObj; }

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

    float reTime = 10;
    std::optional<Hp> hpObj;
    Ref<Animator> anim;
    Ref<AudioSource> audioManager;
    Ref<NavMeshAgent> agent;
    Ref<GameObject> player;
    bool death = false;
    int randSound = 0;
    float rayDistance = 12;      // the sight ray's length, metres
};

}  // namespace vr
