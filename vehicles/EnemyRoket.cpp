/*
 * Flies a rocket forward each frame and lets other components end it through ExplotionRoket. Start
 * passes playerHp to StartTurningRocket, and SetDerection later turns toward that same reference.
 */
#include "vehicles/EnemyRoket.h"

#include "platform/scene/Engine.h"
#include "platform/scene/TemplateCopy.h"
#include "vehicles/RocketFlight.h"

namespace vr {

void EnemyRoket::Describe(TypeBuilder<EnemyRoket>& t) {
    t.Field("Speed", &EnemyRoket::Speed, "flight speed along the rocket's forward axis, metres per second");
    t.Field("rayDistance", &EnemyRoket::rayDistance, "not used");
    t.Template("explotion", &EnemyRoket::explotion, "the blast template copied where the rocket is shot down or hits the hull");
    t.Field("playerHp", &EnemyRoket::playerHp, "set at start to the object tagged \"UI\", which the rocket turns to face after 1 s");
    // The delayed turn is scheduled by this name, so the string and the name used for scheduling
    // must change together.
    t.Op("SetDerection", &EnemyRoket::SetDerection);
    t.Op("ExplotionRoket", &EnemyRoket::ExplotionRoket);
}

void EnemyRoket::Start() { StartTurningRocket(*this, playerHp, "UI"); }

void EnemyRoket::Update() { FlyForward(gameObject(), Speed, engine().time.deltaTime); }

void EnemyRoket::SetDerection() { TurnToTarget(gameObject(), playerHp); }

void EnemyRoket::ExplotionRoket() {
    GameObject& self = gameObject();
    if (self.destroying()) return;
    // The blast takes its position and rotation from the rocket, so it is made before the rocket
    // is destroyed.
    CopyTemplate(*this, explotion, "explotion", self.position(), self.rotation());
    scene().Destroy(&self);
}

}  // namespace vr
