#include "enemies/SmartZombie.h"

#include "core/Damage.h"
#include "core/PlayerController.h"
#include "enemies/EnemyCommon.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace vr {

void SmartZombie::Describe(TypeBuilder<SmartZombie>& t) {
    t.Field("targetTimeShot", &SmartZombie::targetTimeShot, "the attack countdown, seconds: the first attack comes this long after its sight first meets the player, and the next ones at this period");
    t.Field("damPlayer", &SmartZombie::damPlayer, "health the player loses at each attack");
    t.Field("shot", &SmartZombie::shot, "attacking: set once its sight ray has met the player, and the countdown runs");
    t.Field("audioShot", &SmartZombie::audioShot, "the attack sound, looped from each attack");
    t.Field("audioRun", &SmartZombie::audioRun, "the running sound");
    t.Field("audioDeath", &SmartZombie::audioDeath, "the death sound, played once");
    t.Field("hp", &SmartZombie::hp, "starting health, hit points; after each hit, the health left. Below 5000 it flees home and is removed 4 s later").Mirrors("health");
    t.Field("psBlood", &SmartZombie::psBlood, "the blood effect played at each hit; without it a hit fails before the death test, so it cannot die").Required();
    t.Field("targetPos", &SmartZombie::targetPos, "where it is heading: the player, or its starting point once it flees (set at start; a designer value has no effect)");
    t.Field("runSound", &SmartZombie::runSound, "1: the running sound loops while it runs");
    t.Field("rayDistance", &SmartZombie::rayDistance, "metres its sight ray reaches");
    t.Live("health", [](SmartZombie& e) { return e.health() ? e.health()->GetHp() : e.hp; }, "health now, hit points");
    t.RankedOp("Damage", &SmartZombie::Damage, DamageRank::kSmartZombie);
    t.Op("StartStage", &SmartZombie::StartStage);
    t.Op("LastEvent", &SmartZombie::LastEvent);
}

void SmartZombie::Start() {
    GameObject& self = gameObject();
    anim = self.GetComponent<Animator>();
    audioManager = self.GetComponent<AudioSource>();
    agent = self.GetComponent<NavMeshAgent>();
    player = scene().FindWithTag("Player");
    hpObj = Hp(hp);
    startPos = self.position();
    targetPos = PlayerObject(player, *this).position();
    StartStage();
}

void SmartZombie::Update() {
    // No death test here: a dead SmartZombie is always fleeing, and keeps "Stage" at 1.
    if (runToSafe) {
        Part(anim, *this, "Animator").SetInteger("Stage", 1);
    } else {
        targetPos = PlayerObject(player, *this).position();
        Run();
    }
    if (!death) {
        switch (CastSight(gameObject(), rayDistance)) {
            case SightHit::Player:
                engine().log.Write(" EventShot();  ");
                EventShot();
                break;
            case SightHit::Other: shot = false; break;
            case SightHit::Nothing: break;
        }
    }
    if (shot) {
        // While fleeing the countdown keeps falling below 0 without an attack.
        targetTimeShot -= engine().time.deltaTime;
        if (targetTimeShot <= 0 && !runToSafe) timerEnded();
    }
}

void SmartZombie::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag == "Player") gameObject().LookAt(PlayerObject(player, *this).position());
}

void SmartZombie::StartStage() {
    reTime = targetTimeShot;
    Part(anim, *this, "Animator").SetInteger("Stage", 0);
    AudioSource& audio = Part(audioManager, *this, "AudioSource");
    SetClip(audio, audioRun);
    if (!audio.isPlaying()) audio.Play();
    Run();
}

void SmartZombie::Run() {
    NavMeshAgent& a = Part(agent, *this, "NavMeshAgent");
    a.SetDestination(targetPos);
    Part(anim, *this, "Animator").SetInteger("Stage", 1);
    if (a.isPathStale()) gameObject().LookAt(PlayerObject(player, *this).position());
    if (runSound == 1) {
        AudioSource& audio = Part(audioManager, *this, "AudioSource");
        audio.loop = true;
        SetClip(audio, audioRun);
        if (!audio.isPlaying()) audio.Play();
    }
}

void SmartZombie::EventShot() {
    Part(anim, *this, "Animator").SetInteger("Stage", 2);
    shot = true;
}

void SmartZombie::timerEnded() {
    PlayerControllerOf(player, *this).Damage(damPlayer);
    targetTimeShot = reTime;
    AudioSource& audio = Part(audioManager, *this, "AudioSource");
    audio.loop = true;
    SetClip(audio, audioShot);
    if (!audio.isPlaying()) audio.Play();
}

void SmartZombie::Damage(float dam) {
    Hp& record = HealthRecord(hpObj, *this);
    record.SetDamage(dam);
    hp = record.GetHp();
    Part(psBlood, *this, "blood effect (psBlood)").Play();
    if (death) return;
    if (record.GetHp() < kFleeBelow) {
        // Each such hit schedules its own removal; the earliest one takes the object.
        scene().Destroy(&gameObject(), 4);
        runToSafe = true;
        targetPos = startPos;
        Run();
    }
    if (record.GetHp() == 0) Death();
}

void SmartZombie::Death() {
    GameObject& self = gameObject();
    self.tag = "Untagged";
    death = true;
    TellDeath(*this);
    AudioSource& audio = Part(audioManager, *this, "AudioSource");
    audio.loop = false;
    audio.PlayOneShot(audioDeath, 0.2f);
    Part(anim, *this, "Animator").SetInteger("Stage", 3);
    shot = false;
    Part(agent, *this, "NavMeshAgent").SetEnabled(false);
    for (auto* box : self.GetComponents<BoxCollider>()) box->SetEnabled(false);
    Invoke("LastEvent", 2);
    scene().Destroy(&self, 20);
}

void SmartZombie::LastEvent() { Part(audioManager, *this, "AudioSource").SetEnabled(false); }

}  // namespace vr
