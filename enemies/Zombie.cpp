#include "enemies/Zombie.h"

#include "core/Damage.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Require.h"
#include "platform/scene/Scene.h"

namespace vr {

void Zombie::Describe(TypeBuilder<Zombie>& t) {
    DescribeCommon(t);
    t.Field("bones", &Zombie::bones, "the ragdoll's rigid bodies (its own object and active children), found at start and at death");
    t.Field("animatorControllers", &Zombie::animatorControllers, "animation controllers, one chosen at random at start (a walking or running zombie)");
    t.RankedOp("Damage", &Zombie::Damage, DamageRank::kZombie);
    t.Op("StartStage", &Zombie::StartStage);
    t.Op("PreDeath", &Zombie::PreDeath);
}

void Zombie::Start() {
    RagDollTurnOff(true);
    TakeParts();
    GameObject& self = gameObject();
    startTranform = &self;

    // An empty list of variants stops the start here (no chase is scheduled), as any missing
    // piece of content does.
    if (animatorControllers.empty())
        throw MissingReference("'" + self.Path() + "' has no entry in animatorControllers", true);
    const int variant = engine().random.Range(0, static_cast<int>(animatorControllers.size()));
    Anim().runtimeAnimatorController = animatorControllers[variant];
    if (variant == 1) {
        NavMeshAgent& a = Agent();
        a.speed = 2;
        a.angularSpeed = 200;
    }

    StartStage();
    InvokeRepeating("StartStage", 5, 2);
}

void Zombie::Update() {
    LookAtEnemy();
    if (!death && LookAhead(rayDistance) == SightHit::Player) EventShot();
    if (shot && CountDown()) timerEnded();
}

void Zombie::PrefetchHookReads() const {
    GroundEnemy::PrefetchHookReads();
    __builtin_prefetch(&rayDistance);  // at the far end of the component
}

void Zombie::StartStage() {
    // The period is taken from the countdown only while the zombie is not attacking: before the
    // first attack the countdown has not moved, so this is the designer's period. Once the
    // countdown runs, copying it would make each attack come sooner than the last, down to one
    // attack per frame; the zombie keeps its designer period instead.
    if (!shot) reTime = targetTimeShot;
    SetStage(0);
    randSound = engine().random.Range(0, 3);
    Run();
}

void Zombie::Run() {
    // No player to run to: stand still.
    if (!TryStep([&] {
            NavMeshAgent& a = Agent();
            if (a.isOnNavMesh()) a.SetDestination(Player().position());
        }))
        Agent().SetDestination(gameObject().position());
    SetStage(1);
    if (randSound == 2) {
        AudioSource& audio = Audio();
        audio.loop = true;
        SetClip(audio, audioRun);
        audio.Play();
    }
}

void Zombie::LookAtEnemy() {
    // Turning is best effort: no agent or no player, no turn.
    TryStep([&] {
        if (!Agent().autoBraking) {
            gameObject().LookAt(Player().position() - Vec3(0, kSightHeight, 0));
            engine().log.Write("LookAt");
        }
    });
}

void Zombie::EventShot() {
    SetStage(2);
    Agent().Stop();
    shot = true;
}

void Zombie::timerEnded() {
    // The attack needs no sight of the player: it lands wherever the player is.
    LandAttack();
}

void Zombie::Damage(float dam) {
    Hp& record = TakeHit(dam);
    Bleed();
    if (!death && record.GetHp() == 0) Death();
}

void Zombie::Death() {
    MarkDead();
    PlayDeathSound(1);
    shot = false;
    SwitchOffAgent(true);
    Anim().SetEnabled(false);
    RagDollTurnOff(false);
    auto* obstacle = gameObject().GetComponent<NavMeshObstacle>();
    if (!obstacle) ThrowMissing(*this, "NavMeshObstacle", true);
    obstacle->SetEnabled(false);
    Invoke("PreDeath", 4);
    scene().Destroy(&gameObject(), 20);
}

void Zombie::PreDeath() {
    RagDollTurnOff(true);
    GameObject& self = gameObject();
    for (auto* c : self.GetComponentsInChildren<CapsuleCollider>()) c->SetEnabled(false);
    for (auto* c : self.GetComponentsInChildren<BoxCollider>()) c->SetEnabled(false);
    for (auto* c : self.GetComponentsInChildren<SphereCollider>()) c->SetEnabled(false);
    Audio().SetEnabled(false);
}

void Zombie::RagDollTurnOff(bool stage) { SwitchRagdoll(bones, stage); }

}  // namespace vr
