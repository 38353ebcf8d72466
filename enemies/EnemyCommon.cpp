/*
 * Gives ground enemies stateless helpers: a sight ray, lookups that turn an absent or destroyed
 * reference into a MissingReference, a ragdoll switch and the landing of an attack. The caller
 * owns the countdown, the bone list and the references passed in. LandAttack ties the lookups
 * together: it resolves the player, its controller and then the audio source, and stops with a
 * throw at the first one that is absent.
 */
#include "enemies/EnemyCommon.h"

#include <stdexcept>

#include "core/PlayerController.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

namespace vr {

SightHit CastSight(const GameObject& self, float length) {
    RaycastHit hit;
    const Vec3 origin = self.position() + Vec3(0, kSightHeight, 0);
    if (!Raycast(self.scene(), origin, self.forward(), hit, length, LayerBit(11))) return SightHit::Nothing;
    const GameObject* other = hit.gameObject.TryGet();
    // A ray that hit something whose object no longer resolves counts as Other, not Nothing.
    return other && other->tag == "Player" ? SightHit::Player : SightHit::Other;
}

void ThrowMissingPart(const Component& self, const char* part, bool wasEmpty) {
    const std::string who = "'" + self.gameObject().Path() + "'";
    throw MissingReference(wasEmpty ? who + " has no " + part : who + ": its " + part + " was destroyed", wasEmpty);
}

void TellDeath(const Component& self) {
    self.engine().log.Info(fmt::format("{} '{}' died", self.type().name, self.gameObject().Path()));
}

GameObject& PlayerObject(const Ref<GameObject>& player, const Component& self) {
    if (GameObject* p = player.TryGet()) return *p;
    // An empty reference means nothing was found at start; a non-empty one that fails to resolve
    // means the object is gone. The flag passes that difference on.
    throw MissingReference(player.empty() ? "no object tagged \"Player\" was found when the enemy started"
                                          : "the object tagged \"Player\" was destroyed",
                           player.empty());
}

PlayerController& PlayerControllerOf(const Ref<GameObject>& player, const Component& self) {
    GameObject& object = PlayerObject(player, self);
    if (auto* controller = object.GetComponent<PlayerController>()) return *controller;
    throw MissingReference("the player '" + object.Path() + "' has no PlayerController", true);
}

Hp& HealthRecord(std::optional<Hp>& record, const Component& self) {
    if (record) return *record;
    throw MissingReference("'" + self.gameObject().Path() + "' has not started: it has no health record yet", true);
}

void SetBonesKinematic(const GameObject& root, std::vector<Ref<Rigidbody>>& bones, bool kinematic) {
    // Emptied first because the switch runs again at death; otherwise the bodies would be listed
    // twice.
    bones.clear();
    for (Rigidbody* body : root.GetComponentsInChildren<Rigidbody>()) {
        body->isKinematic = kinematic;
        bones.emplace_back(body);
    }
}

void SetClip(AudioSource& source, const Asset<AudioClip>& sound) {
    if (source.clip.ptr == sound.ptr && source.clip.path == sound.path) return;
    source.clip = sound;
}

void LandAttack(const Ref<GameObject>& player, const Component& self, float damage, float& countdown,
                float period, const Ref<AudioSource>& audio, const Asset<AudioClip>& sound) {
    // The damage lands and the countdown restarts before the audio source is looked up, so if that
    // lookup throws, the next attack still waits a full period.
    PlayerControllerOf(player, self).Damage(damage);
    countdown = period;
    AudioSource& source = Part(audio, self, "AudioSource");
    source.loop = true;
    SetClip(source, sound);
    source.Play();
}

}  // namespace vr
