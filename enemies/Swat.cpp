#include "enemies/Swat.h"

#include <glm/geometric.hpp>

#include "core/Damage.h"
#include "core/PlayerController.h"
#include "enemies/EnemyCommon.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace vr {

void Swat::Describe(TypeBuilder<Swat>& t) {
    t.Field("targetTimeShot", &Swat::targetTimeShot, "the shot countdown, seconds: the first shot comes this long after its sight first meets the player, then at this period");
    t.Field("damPlayer", &Swat::damPlayer, "health the player loses at each shot");
    t.Field("shot", &Swat::shot, "attacking: set once its sight ray has met the player, and the countdown runs");
    t.Field("psShot", &Swat::psShot, "the muzzle flash, played at each shot and hidden at death").Required();
    t.Field("audioShot", &Swat::audioShot, "the gunshot sound, looped from each shot");
    t.Field("audioRun", &Swat::audioRun, "the running sound");
    t.Field("audioDeath", &Swat::audioDeath, "the death sound, played once");
    t.Field("hp", &Swat::hp, "starting health, hit points");
    t.Field("viewDistance", &Swat::viewDistance, "closer than this to the player, metres, it stops and turns to face the player");
    t.Field("psBlood", &Swat::psBlood, "the blood effect played at each hit; without it a hit fails before the death test, so it cannot die").Required();
    t.Field("bones", &Swat::bones, "the ragdoll's rigid bodies, found at start and at death");
    t.Live("health", [](Swat& e) { return e.health() ? e.health()->GetHp() : e.hp; }, "health now, hit points");
    t.RankedOp("Damage", &Swat::Damage, DamageRank::kSwat);
    t.Op("StartStage", &Swat::StartStage);
}

void Swat::Start() {
    RagDollTurnOff(true);
    GameObject& self = gameObject();
    anim = self.GetComponent<Animator>();
    audioManager = self.GetComponent<AudioSource>();
    agent = self.GetComponent<NavMeshAgent>();
    player = scene().FindWithTag("Player");
    hpObj = Hp(hp);
    StartStage();
}

void Swat::Update() {
    LookAtEnemy();
    if (!death) {
        if (CastSight(gameObject(), rayDistance) == SightHit::Player) EventShot();
    }
    if (shot) {
        targetTimeShot -= engine().time.deltaTime;
        if (targetTimeShot <= 0) timerEnded();
    }
}

void Swat::StartStage() {
    reTime = targetTimeShot;
    Part(anim, *this, "Animator").SetInteger("Stage", 0);
    randSound = engine().random.Range(0, 3);
    Run();
}

void Swat::Run() {
    Part(agent, *this, "NavMeshAgent").SetDestination(PlayerObject(player, *this).position());
    Part(anim, *this, "Animator").SetInteger("Stage", 1);
    if (randSound == 2) {
        AudioSource& audio = Part(audioManager, *this, "AudioSource");
        audio.loop = true;
        SetClip(audio, audioRun);
        audio.Play();
    }
}

void Swat::LookAtEnemy() {
    try {
        const Vec3 target = PlayerObject(player, *this).position();
        if (glm::distance(gameObject().position(), target) < viewDistance) {
            gameObject().LookAt(target - Vec3(0, kSightHeight, 0));
            Part(agent, *this, "NavMeshAgent").Stop();
        }
    } catch (const std::exception&) {
        // Facing the player is best effort.
    }
}

void Swat::EventShot() {
    Part(anim, *this, "Animator").SetInteger("Stage", 2);
    Part(agent, *this, "NavMeshAgent").Stop();
    shot = true;
}

void Swat::timerEnded() {
    LandAttack(player, *this, damPlayer, targetTimeShot, reTime, audioManager, audioShot);
    auto* flash = Part(psShot, *this, "muzzle flash (psShot)").GetComponent<ParticleSystem>();
    if (!flash) throw MissingReference("the muzzle flash of '" + gameObject().Path() + "' has no ParticleSystem", true);
    flash->Play();
}

void Swat::Damage(float dam) {
    Hp& record = HealthRecord(hpObj, *this);
    record.SetDamage(dam);
    Part(psBlood, *this, "blood effect (psBlood)").Play();
    if (!death && record.GetHp() == 0) Death();
}

void Swat::Death() {
    GameObject& self = gameObject();
    auto* obstacle = self.GetComponent<NavMeshObstacle>();
    if (!obstacle) ThrowMissingPart(*this, "NavMeshObstacle", true);
    obstacle->SetEnabled(false);
    self.tag = "Untagged";
    death = true;
    TellDeath(*this);
    Part(psShot, *this, "muzzle flash (psShot)").SetActive(false);
    AudioSource& audio = Part(audioManager, *this, "AudioSource");
    audio.loop = false;
    audio.PlayOneShot(audioDeath, 1);
    shot = false;
    NavMeshAgent& a = Part(agent, *this, "NavMeshAgent");
    a.Stop();
    a.SetEnabled(false);
    Part(anim, *this, "Animator").SetEnabled(false);
    RagDollTurnOff(false);
    scene().Destroy(&self, 20);
}

void Swat::RagDollTurnOff(bool stage) {
    GameObject& self = gameObject();
    if (!stage) {
        auto* box = self.GetComponent<BoxCollider>();
        if (!box) ThrowMissingPart(*this, "BoxCollider", true);
        box->SetEnabled(false);
    }
    SetBonesKinematic(self, bones, stage);
}

}  // namespace vr
