#pragma once
// What the four ground enemies (Zombie, Swat, SmartZombie, EnemyMob) share: the designer fields
// of their attack, sounds, health and blood; the parts they take from their own object when
// they start; the forward sight ray against layer 11; the attack countdown and the attack that
// lands on the player; the hit; and the steps of dying. An unregistered base: each enemy
// registers its shared fields with DescribeCommon (the way Collider shares its fields) and
// keeps its own operations (StartStage, Run, EventShot, Death...), built from the steps here.
//
// Nothing here allocates on the way that every frame takes: only the ragdoll switch (which
// refills the bone list, at start and death) and the errors do.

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

class PlayerController;

// What an enemy's sight ray met.
enum class SightHit { Nothing, Player, Other };

// How high above an enemy's position its sight starts, and how far below the player's
// position an enemy aims when it turns to face the player, metres.
inline constexpr float kSightHeight = 1.5f;

// The sight ray of a ground enemy: from kSightHeight above `self`'s position along its forward
// axis, `length` metres, against layer 11 only (mask 2048). Player: the nearest collider hit
// belongs to an object tagged "Player". Other: it belongs to anything else. About 1 us; no
// allocation.
SightHit CastSight(const GameObject& self, float length);

// The animator parameter every ground enemy drives: 0 at the start of a stage, 1 running,
// 2 attacking, 3 dead (SmartZombie and EnemyMob).
extern const AnimatorParameter kStageParameter;

// The descriptions of the shared fields that differ between ground enemies: the Swat shoots
// where the others attack, and the smart zombie's hp follows its health after each hit. (At
// namespace scope: a default argument of the enclosing class cannot use a nested class's
// member initializers.)
struct GroundEnemyFieldWords {
    const char* targetTimeShot = "the attack countdown, seconds: the first attack comes this long after its sight first meets the player, and the next ones at this period";
    const char* damPlayer = "health the player loses at each attack";
    const char* audioShot = "the attack sound, looped from each attack";
    const char* hp = "starting health, hit points";
    bool hpMirrorsHealth = false;  // hp is a copy of the live "health" while it runs
};

class GroundEnemy : public Component {
protected:
    // What every frame's Update reads first lies at the start, in the lines that the hook pass
    // fetches ahead of a horde's enemies (see PrefetchHookReads).
    Ref<NavMeshAgent> agent;
    // Where the agent's autoBraking lay when it was taken: read only to fetch it ahead (the
    // reference says whether the agent is still there).
    const void* agentBrakingAt_ = nullptr;
    bool death = false;

public:
    // --- Designer-set fields of every ground enemy (registered by DescribeCommon) -------------
    float targetTimeShot = 10;   // the attack countdown, seconds; also the period between attacks
    float damPlayer = 10;        // health one attack takes from the player
    bool shot = false;           // attacking
    Asset<AudioClip> audioShot;  // the attack sound
    Asset<AudioClip> audioRun;   // the running sound
    Asset<AudioClip> audioDeath; // played once at death, over whatever plays
    float hp = 0;                // starting health
    Ref<ParticleSystem> psBlood; // played on every hit, dead or alive

    // --- Read-outs (tests, tools) ------------------------------------------------------------
    bool isDead() const { return death; }
    // The health record; empty until the enemy starts.
    const std::optional<Hp>& health() const { return hpObj; }

    // Registers the shared fields and the live "health".
    template <typename T>
    static void DescribeCommon(TypeBuilder<T>& t, const GroundEnemyFieldWords& words = {});

    // Fetches ahead the agent's braking flag, which a horde's Update reads every frame.
    void PrefetchHookReads() const override;

protected:
    // The shared start: the Animator, AudioSource and NavMeshAgent of its own object, the object
    // tagged "Player" (found now, kept for good), and a new health record from `hp`.
    void TakeParts();

    // The enemy's own sight ray (CastSight).
    SightHit LookAhead(float length) const { return CastSight(gameObject(), length); }

    // One frame of the attack countdown: it falls by the frame time; true once it is at or
    // below 0.
    bool CountDown();
    // One attack landing: the player found at start takes `damPlayer` (wherever it is: no sight
    // needed), the countdown starts again at `reTime`, and the audio source loops `audioShot`:
    // from its start, or (`restartSound` false) only when it is not playing already.
    void LandAttack(bool restartSound = true);

    // The hit: the health record takes `dam` (not below 0). Throws before the enemy started.
    Hp& TakeHit(float dam);
    // The blood effect plays.
    void Bleed();

    // "Stage" on the enemy's animator.
    void SetStage(int stage);

    // --- Steps of dying ---
    // The tag becomes "Untagged" (the gun stops firing at it), `death` is set, and the log
    // tells a person reading it that the enemy died ("Zombie 'Zombie3' died": an Info line, not
    // one of the game's own).
    void MarkDead();
    // The audio source stops looping and plays `audioDeath` once at `volume` over what plays.
    void PlayDeathSound(float volume);
    // The agent stops (when `stopFirst`) and is switched off.
    void SwitchOffAgent(bool stopFirst);
    // Every BoxCollider on the enemy's own object (not its children) is switched off.
    void SwitchOffBoxColliders();
    // The ragdoll: `kinematic` true makes every rigid body on the object and its active
    // children follow the animation; false first switches off the own BoxCollider (the one the
    // gun hits) and lets the bodies fall. `bones` is refilled with those bodies.
    void SwitchRagdoll(std::vector<Ref<Rigidbody>>& bones, bool kinematic);

    // The parts, or a MissingReference naming the enemy and the part.
    Animator& Anim();
    AudioSource& Audio();
    NavMeshAgent& Agent();
    // The object tagged "Player" found at start, and its PlayerController.
    GameObject& Player();
    PlayerController& PlayerControl();

    float reTime = 10;           // the countdown's reset value after each attack, seconds
    std::optional<Hp> hpObj;     // made at start from `hp`
    Ref<Animator> anim;
    Ref<AudioSource> audioManager;
    Ref<GameObject> player;      // the object tagged "Player" at start
};

template <typename T>
void GroundEnemy::DescribeCommon(TypeBuilder<T>& t, const GroundEnemyFieldWords& words) {
    t.template Field<float>("targetTimeShot", &T::targetTimeShot, words.targetTimeShot);
    t.template Field<float>("damPlayer", &T::damPlayer, words.damPlayer);
    t.template Field<bool>("shot", &T::shot, "attacking: set once its sight ray has met the player, and the countdown runs");
    t.template Field<Asset<AudioClip>>("audioShot", &T::audioShot, words.audioShot);
    t.template Field<Asset<AudioClip>>("audioRun", &T::audioRun, "the running sound");
    t.template Field<Asset<AudioClip>>("audioDeath", &T::audioDeath, "the death sound, played once");
    t.template Field<float>("hp", &T::hp, words.hp);
    if (words.hpMirrorsHealth) t.Mirrors("health");
    t.template Field<Ref<ParticleSystem>>("psBlood", &T::psBlood, "the blood effect played at each hit; without it a hit fails before the death test, so it cannot die").Required();
    t.Live("health", [](T& e) { return e.health() ? e.health()->GetHp() : e.hp; }, "health now, hit points");
}

// Sets `source`'s clip to `sound` (a no-op when it already holds it, so per-frame callers do
// not copy the path).
void SetClip(AudioSource& source, const Asset<AudioClip>& sound);

}  // namespace vr
