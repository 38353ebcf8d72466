#include "enemies/Zombie.h"

#include "core/Damage.h"
#include "core/PlayerController.h"
#include "enemies/EnemyCommon.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace vr {

void Zombie::Describe(TypeBuilder<Zombie>& t) {
    t.Field("targetTimeShot", &Zombie::targetTimeShot, "the attack countdown, seconds: the first attack comes this long after its sight first meets the player, and the next ones at this period");
    t.Field("damPlayer", &Zombie::damPlayer, "health the player loses at each attack");
    t.Field("shot", &Zombie::shot, "attacking: set once its sight ray has met the player, and the countdown runs");
    t.Field("audioShot", &Zombie::audioShot, "the attack sound, looped from each attack");
    t.Field("audioRun", &Zombie::audioRun, "the running sound");
    t.Field("audioDeath", &Zombie::audioDeath, "the death sound, played once");
    t.Field("hp", &Zombie::hp, "starting health, hit points");
    t.Field("psBlood", &Zombie::psBlood, "the blood effect played at each hit; without it a hit fails before the death test, so it cannot die").Required();
    t.Field("bones", &Zombie::bones, "the ragdoll's rigid bodies (its own object and active children), found at start and at death");
    t.Field("animatorControllers", &Zombie::animatorControllers, "animation controllers, one chosen at random at start (a walking or running zombie)");
    t.Live("health", [](Zombie& e) { return e.health() ? e.health()->GetHp() : e.hp; }, "health now, hit points");
    t.RankedOp("Damage", &Zombie::Damage, DamageRank::kZombie);
    t.Op("StartStage", &Zombie::StartStage);
    t.Op("PreDeath", &Zombie::PreDeath);
}

void Zombie::Start() {
    RagDollTurnOff(true);
    GameObject& self = gameObject();
    anim = self.GetComponent<Animator>();
    audioManager = self.GetComponent<AudioSource>();
    agent = self.GetComponent<NavMeshAgent>();
    player = scene().FindWithTag("Player");
    hpObj = Hp(hp);
    startTranform = &self;

    // An empty list of variants stops the start here (no chase is scheduled), as any missing
    // piece of content does.
    if (animatorControllers.empty())
        throw MissingReference("'" + self.Path() + "' has no entry in animatorControllers", true);
    const int variant = engine().random.Range(0, static_cast<int>(animatorControllers.size()));
    Part(anim, *this, "Animator").runtimeAnimatorController = animatorControllers[variant];
    if (variant == 1) {
        NavMeshAgent& a = Part(agent, *this, "NavMeshAgent");
        a.speed = 2;
        a.angularSpeed = 200;
    }

    StartStage();
    InvokeRepeating("StartStage", 5, 2);
}

void Zombie::Update() {
    LookAtEnemy();
    if (!death) {
        if (CastSight(gameObject(), rayDistance) == SightHit::Player) EventShot();
    }
    if (shot) {
        targetTimeShot -= engine().time.deltaTime;
        if (targetTimeShot <= 0) timerEnded();
    }
}

void Zombie::StartStage() {
    // The period is taken from the countdown only while the zombie is not attacking: before the
    // first attack the countdown has not moved, so this is the designer's period. Once the
    // countdown runs, copying it would make each attack come sooner than the last, down to one
    // attack per frame; the zombie keeps its designer period instead.
    if (!shot) reTime = targetTimeShot;
    Part(anim, *this, "Animator").SetInteger("Stage", 0);
    randSound = engine().random.Range(0, 3);
    Run();
}

void Zombie::Run() {
    try {
        NavMeshAgent& a = Part(agent, *this, "NavMeshAgent");
        if (a.isOnNavMesh()) a.SetDestination(PlayerObject(player, *this).position());
    } catch (const std::exception&) {
        // No player to run to: stand still.
        Part(agent, *this, "NavMeshAgent").SetDestination(gameObject().position());
    }
    Part(anim, *this, "Animator").SetInteger("Stage", 1);
    if (randSound == 2) {
        AudioSource& audio = Part(audioManager, *this, "AudioSource");
        audio.loop = true;
        SetClip(audio, audioRun);
        audio.Play();
    }
}

void Zombie::LookAtEnemy() {
    try {
        if (!Part(agent, *this, "NavMeshAgent").autoBraking) {
            gameObject().LookAt(PlayerObject(player, *this).position() - Vec3(0, kSightHeight, 0));
            engine().log.Write("LookAt");
        }
    } catch (const std::exception&) {
        // Turning is best effort: no agent or no player, no turn.
    }
}

void Zombie::EventShot() {
    Part(anim, *this, "Animator").SetInteger("Stage", 2);
    Part(agent, *this, "NavMeshAgent").Stop();
    shot = true;
}

void Zombie::timerEnded() {
    // The attack needs no sight of the player: it lands wherever the player is.
    LandAttack(player, *this, damPlayer, targetTimeShot, reTime, audioManager, audioShot);
}

void Zombie::Damage(float dam) {
    Hp& record = HealthRecord(hpObj, *this);
    record.SetDamage(dam);
    Part(psBlood, *this, "blood effect (psBlood)").Play();
    if (!death && record.GetHp() == 0) Death();
}

void Zombie::Death() {
    GameObject& self = gameObject();
    self.tag = "Untagged";
    death = true;
    TellDeath(*this);
    AudioSource& audio = Part(audioManager, *this, "AudioSource");
    audio.loop = false;
    audio.PlayOneShot(audioDeath, 1);
    shot = false;
    NavMeshAgent& a = Part(agent, *this, "NavMeshAgent");
    a.Stop();
    a.SetEnabled(false);
    Part(anim, *this, "Animator").SetEnabled(false);
    RagDollTurnOff(false);
    auto* obstacle = self.GetComponent<NavMeshObstacle>();
    if (!obstacle) ThrowMissingPart(*this, "NavMeshObstacle", true);
    obstacle->SetEnabled(false);
    Invoke("PreDeath", 4);
    scene().Destroy(&self, 20);
}

void Zombie::PreDeath() {
    RagDollTurnOff(true);
    GameObject& self = gameObject();
    for (auto* c : self.GetComponentsInChildren<CapsuleCollider>()) c->SetEnabled(false);
    for (auto* c : self.GetComponentsInChildren<BoxCollider>()) c->SetEnabled(false);
    for (auto* c : self.GetComponentsInChildren<SphereCollider>()) c->SetEnabled(false);
    Part(audioManager, *this, "AudioSource").SetEnabled(false);
}

void Zombie::RagDollTurnOff(bool stage) {
    GameObject& self = gameObject();
    if (!stage) {
        auto* box = self.GetComponent<BoxCollider>();
        if (!box) ThrowMissingPart(*this, "BoxCollider", true);
        box->SetEnabled(false);
    }
    SetBonesKinematic(self, bones, stage);
}

}  // namespace vr
