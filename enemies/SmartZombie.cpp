/*
 * Runs a zombie in one of two modes chosen by runToSafe. While it is false, Update re-aims the
 * agent at the player each frame and the sight ray turns attacking on or off; once a hit leaves
 * too little health, Damage sets it for good and the zombie heads for startPos. Start must record
 * startPos and targetPos before StartStage, because Run sends the agent to targetPos.
 */
#include "enemies/SmartZombie.h"

#include "core/Damage.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace vr {

void SmartZombie::Describe(TypeBuilder<SmartZombie>& t) {
    DescribeCommon(t, {.hp = "starting health, hit points; after each hit, the health left. Below 5000 it flees home and is removed 4 s later",
                       .hpMirrorsHealth = true});
    t.Field("targetPos", &SmartZombie::targetPos, "where it is heading: the player, or its starting point once it flees (set at start; a designer value has no effect)");
    t.Field("runSound", &SmartZombie::runSound, "1: the running sound loops while it runs");
    t.Field("rayDistance", &SmartZombie::rayDistance, "metres its sight ray reaches");
    t.RankedOp("Damage", &SmartZombie::Damage, DamageRank::kSmartZombie);
    t.Op("StartStage", &SmartZombie::StartStage);
    t.Op("LastEvent", &SmartZombie::LastEvent);
}

void SmartZombie::Start() {
    TakeParts();
    startPos = gameObject().position();
    targetPos = Player().position();
    StartStage();
}

void SmartZombie::Update() {
    // No death test here: a dead SmartZombie is always fleeing, and keeps "Stage" at 1.
    if (runToSafe) {
        SetStage(1);
    } else {
        targetPos = Player().position();
        Run();
    }
    // The sight test follows Run on purpose of order: Run has just set stage 1, and EventShot
    // overrides it with 2 in the same frame.
    if (!death) {
        switch (LookAhead(rayDistance)) {
            case SightHit::Player:
                engine().log.Write(" EventShot();  ");
                EventShot();
                break;
            // The countdown pauses here and is not refilled: if 4 of 10 seconds were left, the
            // next sighting resumes from 4. A ray that meets nothing leaves shot as it was.
            case SightHit::Other: shot = false; break;
            case SightHit::Nothing: break;
        }
    }
    // While fleeing the countdown keeps falling below 0 without an attack.
    if (shot && CountDown() && !runToSafe) timerEnded();
}

void SmartZombie::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag == "Player") gameObject().LookAt(Player().position());
}

void SmartZombie::StartStage() {
    reTime = targetTimeShot;
    SetStage(0);
    AudioSource& audio = Audio();
    SetClip(audio, audioRun);
    // Starts the running sound whatever runSound holds; Run turns looping on just for a value of
    // 1.
    if (!audio.isPlaying()) audio.Play();
    Run();
}

void SmartZombie::Run() {
    NavMeshAgent& a = Agent();
    a.SetDestination(targetPos);
    SetStage(1);
    if (a.isPathStale()) gameObject().LookAt(Player().position());
    if (runSound == 1) {
        AudioSource& audio = Audio();
        audio.loop = true;
        SetClip(audio, audioRun);
        // Run is called every frame during the chase, so without this test the sound would restart
        // each time and never get past its beginning.
        if (!audio.isPlaying()) audio.Play();
    }
}

void SmartZombie::EventShot() {
    SetStage(2);
    shot = true;
}

// Unlike the others, an attack sound still playing is not restarted.
void SmartZombie::timerEnded() { LandAttack(false); }

void SmartZombie::Damage(float dam) {
    Hp& record = TakeHit(dam);
    hp = record.GetHp();
    Bleed();
    // A dead zombie still bleeds and updates hp, but must not schedule another removal or die
    // twice.
    if (death) return;
    if (record.GetHp() < kFleeBelow) {
        // Each such hit schedules its own removal; the earliest one takes the object.
        scene().Destroy(&gameObject(), 4);
        runToSafe = true;
        targetPos = startPos;
        // Sent once: Update no longer calls Run while fleeing, so startPos stays the destination.
        // It also has to precede Death, which switches the agent off. For example, 6000 health
        // less 1500 leaves 4500 and starts the flight; a further hit of 4500 leaves 0 and goes
        // through both branches.
        Run();
    }
    if (record.GetHp() == 0) Death();
}

void SmartZombie::Death() {
    MarkDead();
    PlayDeathSound(0.2f);
    SetStage(3);
    shot = false;
    SwitchOffAgent(false);
    SwitchOffBoxColliders();
    Invoke("LastEvent", 2);
    scene().Destroy(&gameObject(), 20);
}

void SmartZombie::LastEvent() { Audio().SetEnabled(false); }

}  // namespace vr
