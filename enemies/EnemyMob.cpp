/*
 * Drives a chaser whose Update turns the sight result into action: seeing the player enters the
 * attack state, and seeing something else requests a new path to the player. The attack state is
 * the shot flag, which in this code only Death clears, so attacks go on landing after the player
 * has left the ray. Start must take the parts before StartStage, whose Run uses the agent and the
 * player.
 */
#include "enemies/EnemyMob.h"

#include "core/Damage.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace vr {

void EnemyMob::Describe(TypeBuilder<EnemyMob>& t) {
    DescribeCommon(t);
    t.Field("runSound", &EnemyMob::runSound, "non-zero: the running sound plays; 0: it does with a chance of one in three, decided at start");
    t.Field("rayDistance", &EnemyMob::rayDistance, "metres its sight ray reaches");
    t.RankedOp("Damage", &EnemyMob::Damage, DamageRank::kEnemyMob);
    t.Op("StartStage", &EnemyMob::StartStage);
    t.Op("LastEvent", &EnemyMob::LastEvent);
}

void EnemyMob::Start() {
    TakeParts();
    StartStage();
}

void EnemyMob::Update() {
    if (!death) {
        switch (LookAhead(rayDistance)) {
            case SightHit::Player: EventShot(); break;
            case SightHit::Other: Run(); break;  // re-aim at the player
            case SightHit::Nothing: break;
        }
    }
    if (shot && CountDown()) timerEnded();
}

void EnemyMob::StartStage() {
    reTime = targetTimeShot;
    SetStage(0);
    // Run tests for exactly 1, so a designer value such as 5 is folded to 1, while a draw of 0 or
    // 2 stays silent.
    runSound = runSound != 0 ? 1 : engine().random.Range(0, 3);
    Run();
}

void EnemyMob::Run() {
    NavMeshAgent& a = Agent();
    a.SetDestination(Player().position());
    SetStage(1);
    if (a.isPathStale()) gameObject().LookAt(Player().position());
    if (runSound == 1) {
        AudioSource& audio = Audio();
        audio.loop = true;
        SetClip(audio, audioRun);
        audio.Play();
    }
}

void EnemyMob::EventShot() {
    SetStage(2);
    Agent().Stop();
    shot = true;
}

void EnemyMob::timerEnded() { LandAttack(); }

void EnemyMob::Damage(float dam) {
    Hp& record = TakeHit(dam);
    Bleed();
    if (!death && record.GetHp() == 0) Death();
}

void EnemyMob::Death() {
    MarkDead();
    PlayDeathSound(0.2f);
    SetStage(3);
    // Update's countdown test looks at shot and not at death, so this is what ends the attacks.
    shot = false;
    SwitchOffAgent(true);
    SwitchOffBoxColliders();
    Invoke("LastEvent", 2);
    scene().Destroy(&gameObject(), 20);
}

void EnemyMob::LastEvent() { Audio().SetEnabled(false); }

}  // namespace vr
