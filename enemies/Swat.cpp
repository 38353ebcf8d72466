/*
 * Runs a shooter that heads for the player's position as it was at start, halts when close or when
 * its ray meets the player, and then fires on a countdown. Update turns the body first, so the
 * sight ray that follows already uses the new facing. The shot flag links sight to firing:
 * EventShot sets it and Death clears it. Death ends in a ragdoll, for which the animator is
 * switched off and the bodies are released.
 */
#include "enemies/Swat.h"

#include "core/Damage.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Require.h"
#include "platform/scene/Scene.h"

namespace vr {

void Swat::Describe(TypeBuilder<Swat>& t) {
    DescribeCommon(t, {.targetTimeShot = "the shot countdown, seconds: the first shot comes this long after its sight first meets the player, then at this period",
                       .damPlayer = "health the player loses at each shot",
                       .audioShot = "the gunshot sound, looped from each shot"});
    t.Field("psShot", &Swat::psShot, "the muzzle flash, played at each shot and hidden at death").Required();
    t.Field("viewDistance", &Swat::viewDistance, "closer than this to the player, metres, it stops and turns to face the player");
    t.Field("bones", &Swat::bones, "the ragdoll's rigid bodies, found at start and at death");
    t.RankedOp("Damage", &Swat::Damage, DamageRank::kSwat);
    t.Op("StartStage", &Swat::StartStage);
}

void Swat::Start() {
    // Needs none of the references from TakeParts, since the switch searches the object itself.
    // From here on the bodies follow the animation.
    RagDollTurnOff(true);
    TakeParts();
    StartStage();
}

void Swat::Update() {
    LookAtEnemy();
    if (!death && LookAhead(rayDistance) == SightHit::Player) EventShot();
    if (shot && CountDown()) timerEnded();
}

void Swat::StartStage() {
    // targetTimeShot is both the designer's period and the live counter, so the period is saved
    // before counting begins. Running StartStage again with 3 of 10 seconds left would make 3 the
    // new period.
    reTime = targetTimeShot;
    SetStage(0);
    // Draws 0, 1 or 2, and Run plays the sound for 2 alone, a chance of one in three.
    randSound = engine().random.Range(0, 3);
    Run();
}

void Swat::Run() {
    Agent().SetDestination(Player().position());
    SetStage(1);
    if (randSound == 2) {
        AudioSource& audio = Audio();
        audio.loop = true;
        SetClip(audio, audioRun);
        audio.Play();
    }
}

void Swat::LookAtEnemy() {
    // Facing the player is best effort.
    TryStep([&] {
        const Vec3 target = Player().position();
        if (Distance(gameObject().position(), target) < viewDistance) {
            gameObject().LookAt(target - Vec3(0, kSightHeight, 0));
            Agent().Stop();
        }
    });
}

void Swat::EventShot() {
    SetStage(2);
    Agent().Stop();
    shot = true;
}

void Swat::timerEnded() {
    // The damage is dealt and the countdown refilled before the flash is looked up, so a missing
    // flash raises an error but does not cancel the shot.
    LandAttack();
    auto* flash = Require(psShot, *this, "muzzle flash (psShot)").GetComponent<ParticleSystem>();
    if (!flash) throw MissingReference("the muzzle flash of '" + gameObject().Path() + "' has no ParticleSystem", true);
    flash->Play();
}

void Swat::Damage(float dam) {
    Hp& record = TakeHit(dam);
    Bleed();
    if (!death && record.GetHp() == 0) Death();
}

void Swat::Death() {
    // Checked before MarkDead: if the obstacle is missing, death stays false and the next hit
    // tries to die again.
    auto* obstacle = gameObject().GetComponent<NavMeshObstacle>();
    if (!obstacle) ThrowMissing(*this, "NavMeshObstacle", true);
    obstacle->SetEnabled(false);
    MarkDead();
    Require(psShot, *this, "muzzle flash (psShot)").SetActive(false);
    PlayDeathSound(1);
    shot = false;
    SwitchOffAgent(true);
    // The animator goes off before the bodies are freed, so that it does not keep posing the bones
    // the ragdoll is meant to move.
    Anim().SetEnabled(false);
    RagDollTurnOff(false);
    scene().Destroy(&gameObject(), 20);
}

void Swat::RagDollTurnOff(bool stage) { SwitchRagdoll(bones, stage); }

}  // namespace vr
