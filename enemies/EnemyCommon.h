#pragma once
// What the ground enemies (Zombie, Swat, SmartZombie, EnemyMob) share: the forward sight ray
// against layer 11, the player's controller, the ragdoll switch, and checked access to the
// parts their own object carries. Plain functions, no state. Nothing here allocates on the
// way that every frame takes: only the ragdoll switch (which refills the bone list, at start
// and death) and the errors do.

#include <optional>
#include <string>
#include <vector>

#include "core/Hp.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Handle.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace vr {

class PlayerController;

// What an enemy's sight ray met.
enum class SightHit { Nothing, Player, Other };

// The sight ray of a ground enemy: from 1.5 above `self`'s position along its forward axis,
// `length` metres, against layer 11 only (mask 2048). Player: the nearest collider hit belongs
// to an object tagged "Player". Other: it belongs to anything else. About 1 us; no allocation.
SightHit CastSight(const GameObject& self, float length);

// How high above an enemy's position its sight starts, and how far below the player's
// position an enemy aims when it turns to face the player, metres.
inline constexpr float kSightHeight = 1.5f;

// Throws the error for a part that `self`'s object should carry and does not (or that was
// destroyed): "'Zombie1' has no NavMeshAgent". The engine logs it at the hook boundary.
[[noreturn]] void ThrowMissingPart(const Component& self, const char* part, bool wasEmpty);

// The target of `ref`, or the error above naming `part`.
template <typename T>
T& Part(const Ref<T>& ref, const Component& self, const char* part) {
    if (T* p = ref.TryGet()) return *p;
    ThrowMissingPart(self, part, ref.empty());
}

// The object tagged "Player" that an enemy found when it started; throws MissingReference
// (naming the enemy) when none was found or it has been destroyed since.
GameObject& PlayerObject(const Ref<GameObject>& player, const Component& self);
// The PlayerController on that object; throws when the object or its controller is missing.
PlayerController& PlayerControllerOf(const Ref<GameObject>& player, const Component& self);

// The enemy's health record; throws MissingReference before the enemy has started (a hit on
// an enemy whose component never started is refused, not counted against a record of 0).
Hp& HealthRecord(std::optional<Hp>& record, const Component& self);

// Makes every rigid body on `root` and its active children kinematic (`kinematic` true: the
// animation drives the body) or free (false: the body falls as a ragdoll). `bones` is
// refilled with those bodies.
void SetBonesKinematic(const GameObject& root, std::vector<Ref<Rigidbody>>& bones, bool kinematic);

// One attack landing: the player found at start takes `damage`, the attack countdown starts
// again at `period`, and `audio` loops `sound` from its start. Throws (naming the part) when the
// player, its controller or the audio source is missing.
void LandAttack(const Ref<GameObject>& player, const Component& self, float damage, float& countdown,
                float period, const Ref<AudioSource>& audio, const Asset<AudioClip>& sound);

// Tells a person reading the log that the enemy `self` died ("Zombie 'Zombie3' died"): an
// Info line, not one of the game's own.
void TellDeath(const Component& self);

// Sets `source`'s clip to `sound` (a no-op when it already holds it, so per-frame callers do
// not copy the path).
void SetClip(AudioSource& source, const Asset<AudioClip>& sound);

}  // namespace vr
