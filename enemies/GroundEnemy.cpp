/*
 * Supplies the steps that the concrete ground enemies assemble into their own start, frame, attack
 * and death. TakeParts has to come first: it fills the references and the health record that the
 * later steps resolve through checked accessors, which throw when a part is absent. The attack
 * cycle runs through targetTimeShot, which CountDown lowers and LandAttack refills from reTime, a
 * value the derived class saves in its StartStage.
 */
#include "enemies/GroundEnemy.h"

#include "core/PlayerController.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Require.h"
#include "platform/scene/Scene.h"

namespace vr {

const AnimatorParameter kStageParameter("Stage");

void GroundEnemy::TakeParts() {
    GameObject& self = gameObject();
    anim = self.GetComponent<Animator>();
    audioManager = self.GetComponent<AudioSource>();
    NavMeshAgent* ownAgent = self.GetComponent<NavMeshAgent>();
    agent = ownAgent;
    agentBrakingAt_ = ownAgent ? &ownAgent->autoBraking : nullptr;
    player = scene().FindWithTag("Player");
    hpObj = Hp(hp);
}

void GroundEnemy::PrefetchHookReads() const {
    handles::Prefetch(agent.handle());
    // The address may outlive the agent, so it is never read through. A prefetch is only a hint
    // and does not fault on a stale address, which is why a null test is enough here.
    if (agentBrakingAt_) __builtin_prefetch(agentBrakingAt_);
}

SightHit CastSight(const GameObject& self, float length) {
    const Vec3 origin = self.position() + Vec3(0, kSightHeight, 0);
    const GameObject* other = RaycastObject(self.scene(), origin, self.forward(), length, LayerBit(11));
    if (!other) return SightHit::Nothing;
    return other->tag == "Player" ? SightHit::Player : SightHit::Other;
}

bool GroundEnemy::CountDown() {
    // The overshoot is not carried over: with 0.01 left, a frame of 0.03 gives -0.02, and
    // LandAttack then sets the full reTime, for example 10 and not 9.98.
    targetTimeShot -= engine().time.deltaTime;
    return targetTimeShot <= 0;
}

void GroundEnemy::LandAttack(bool restartSound) {
    // Comes before the refill, so if the player or its controller is missing this throws with the
    // countdown still at or below 0, and the attack is tried again on the next frame.
    PlayerControl().Damage(damPlayer);
    targetTimeShot = reTime;
    AudioSource& source = Audio();
    source.loop = true;
    SetClip(source, audioShot);
    if (restartSound || !source.isPlaying()) source.Play();
}

Hp& GroundEnemy::TakeHit(float dam) {
    // A hit on an enemy whose component never started is refused, not counted against a
    // record of 0.
    if (!hpObj) throw MissingReference("'" + gameObject().Path() + "' has not started: it has no health record yet", true);
    // The enemies test for death with an exact comparison to 0, which relies on the record
    // stopping there: a hit of 50 on a health of 30 has to leave 0, not -20.
    hpObj->SetDamage(dam);
    return *hpObj;
}

void GroundEnemy::Bleed() { Require(psBlood, *this, "blood effect (psBlood)").Play(); }

void GroundEnemy::SetStage(int stage) { Anim().SetInteger(kStageParameter, stage); }

void GroundEnemy::MarkDead() {
    gameObject().tag = "Untagged";
    death = true;
    engine().log.Info(fmt::format("{} '{}' died", type().name, gameObject().Path()));
}

void GroundEnemy::PlayDeathSound(float volume) {
    AudioSource& audio = Audio();
    // With looping off, a running or attack sound that is still playing ends by itself under the
    // death sound instead of repeating.
    audio.loop = false;
    audio.PlayOneShot(audioDeath, volume);
}

void GroundEnemy::SwitchOffAgent(bool stopFirst) {
    NavMeshAgent& a = Agent();
    if (stopFirst) a.Stop();
    a.SetEnabled(false);
}

void GroundEnemy::SwitchOffBoxColliders() {
    for (auto* box : gameObject().GetComponents<BoxCollider>()) box->SetEnabled(false);
}

void GroundEnemy::SwitchRagdoll(std::vector<Ref<Rigidbody>>& bones, bool kinematic) {
    GameObject& self = gameObject();
    if (!kinematic) {
        auto* box = self.GetComponent<BoxCollider>();
        // Thrown before a body or the bone list is touched, so a failed switch to the ragdoll
        // leaves both as they were. The kinematic direction needs no BoxCollider.
        if (!box) ThrowMissing(*this, "BoxCollider", true);
        box->SetEnabled(false);
    }
    bones.clear();
    for (Rigidbody* body : self.GetComponentsInChildren<Rigidbody>()) {
        body->isKinematic = kinematic;
        bones.emplace_back(body);
    }
}

Animator& GroundEnemy::Anim() { return Require(anim, *this); }
AudioSource& GroundEnemy::Audio() { return Require(audioManager, *this); }
NavMeshAgent& GroundEnemy::Agent() { return Require(agent, *this); }

GameObject& GroundEnemy::Player() {
    if (GameObject* p = player.TryGet()) return *p;
    throw MissingReference(player.empty() ? "no object tagged \"Player\" was found when the enemy started"
                                          : "the object tagged \"Player\" was destroyed",
                           player.empty());
}

PlayerController& GroundEnemy::PlayerControl() {
    GameObject& object = Player();
    if (auto* controller = object.GetComponent<PlayerController>()) return *controller;
    throw MissingReference("the player '" + object.Path() + "' has no PlayerController", true);
}

void SetClip(AudioSource& source, const Asset<AudioClip>& sound) {
    if (source.clip.ptr == sound.ptr && source.clip.path == sound.path) return;
    source.clip = sound;
}

}  // namespace vr
