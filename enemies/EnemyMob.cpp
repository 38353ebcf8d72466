#include "enemies/EnemyMob.h"

#include "core/Damage.h"
#include "core/PlayerController.h"
#include "enemies/EnemyCommon.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace vr {

void EnemyMob::Describe(TypeBuilder<EnemyMob>& t) {
    t.Field("targetTimeShot", &EnemyMob::targetTimeShot, "the attack countdown, seconds: the first attack comes this long after its sight first meets the player, and the next ones at this period");
    t.Field("damPlayer", &EnemyMob::damPlayer, "health the player loses at each attack");
    t.Field("shot", &EnemyMob::shot, "attacking: set once its sight ray has met the player, and the countdown runs");
    t.Field("audioShot", &EnemyMob::audioShot, "the attack sound, looped from each attack");
    t.Field("audioRun", &EnemyMob::audioRun, "the running sound");
    t.Field("audioDeath", &EnemyMob::audioDeath, "the death sound, played once");
    t.Field("hp", &EnemyMob::hp, "starting health, hit points");
    t.Field("psBlood", &EnemyMob::psBlood, "the blood effect played at each hit; without it a hit fails before the death test, so it cannot die").Required();
    t.Field("runSound", &EnemyMob::runSound, "non-zero: the running sound plays; 0: it does with a chance of one in three, decided at start");
    t.Field("rayDistance", &EnemyMob::rayDistance, "metres its sight ray reaches");
    t.Live("health", [](EnemyMob& e) { return e.health() ? e.health()->GetHp() : e.hp; }, "health now, hit points");
    t.RankedOp("Damage", &EnemyMob::Damage, DamageRank::kEnemyMob);
    t.Op("StartStage", &EnemyMob::StartStage);
    t.Op("LastEvent", &EnemyMob::LastEvent);
}

void EnemyMob::Start() {
    GameObject& self = gameObject();
    anim = self.GetComponent<Animator>();
    audioManager = self.GetComponent<AudioSource>();
    agent = self.GetComponent<NavMeshAgent>();
    player = scene().FindWithTag("Player");
    hpObj = Hp(hp);
    StartStage();
}

void EnemyMob::Update() {
    if (!death) {
        switch (CastSight(gameObject(), rayDistance)) {
            case SightHit::Player: EventShot(); break;
            case SightHit::Other: Run(); break;  // re-aim at the player
            case SightHit::Nothing: break;
        }
    }
    if (shot) {
        targetTimeShot -= engine().time.deltaTime;
        if (targetTimeShot <= 0) timerEnded();
    }
}

void EnemyMob::StartStage() {
    reTime = targetTimeShot;
    Part(anim, *this, "Animator").SetInteger("Stage", 0);
    runSound = runSound != 0 ? 1 : engine().random.Range(0, 3);
    Run();
}

void EnemyMob::Run() {
    NavMeshAgent& a = Part(agent, *this, "NavMeshAgent");
    a.SetDestination(PlayerObject(player, *this).position());
    Part(anim, *this, "Animator").SetInteger("Stage", 1);
    if (a.isPathStale()) gameObject().LookAt(PlayerObject(player, *this).position());
    if (runSound == 1) {
        AudioSource& audio = Part(audioManager, *this, "AudioSource");
        audio.loop = true;
        SetClip(audio, audioRun);
        audio.Play();
    }
}

void EnemyMob::EventShot() {
    Part(anim, *this, "Animator").SetInteger("Stage", 2);
    Part(agent, *this, "NavMeshAgent").Stop();
    shot = true;
}

void EnemyMob::timerEnded() {
    LandAttack(player, *this, damPlayer, targetTimeShot, reTime, audioManager, audioShot);
}

void EnemyMob::Damage(float dam) {
    Hp& record = HealthRecord(hpObj, *this);
    record.SetDamage(dam);
    Part(psBlood, *this, "blood effect (psBlood)").Play();
    if (!death && record.GetHp() == 0) Death();
}

void EnemyMob::Death() {
    GameObject& self = gameObject();
    self.tag = "Untagged";
    death = true;
    TellDeath(*this);
    AudioSource& audio = Part(audioManager, *this, "AudioSource");
    audio.loop = false;
    audio.PlayOneShot(audioDeath, 0.2f);
    Part(anim, *this, "Animator").SetInteger("Stage", 3);
    shot = false;
    NavMeshAgent& a = Part(agent, *this, "NavMeshAgent");
    a.Stop();
    a.SetEnabled(false);
    for (auto* box : self.GetComponents<BoxCollider>()) box->SetEnabled(false);
    Invoke("LastEvent", 2);
    scene().Destroy(&self, 20);
}

void EnemyMob::LastEvent() { Part(audioManager, *this, "AudioSource").SetEnabled(false); }

}  // namespace vr
