/*
 * Turns contact with an air-defence rocket into one lost hit on the display, found once in Start
 * and checked again at each contact.
 */
#include "vehicles/VertoDamage.h"

#include "missions/HeadUpDisplay.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"
#include "vehicles/EnemyRoket.h"
#include "vehicles/RocketFlight.h"

namespace vr {

void VertoDamage::Describe(TypeBuilder<VertoDamage>& t) {
    t.Field("playerHp", &VertoDamage::playerHp, "set at start to the object tagged \"UI\", whose display loses one hit per rocket");
}

void VertoDamage::Start() { playerHp = scene().FindWithTag("UI"); }

void VertoDamage::OnTriggerStay(Collider& other) {
    const GameObject& object = other.gameObject();
    if (object.tag != "PvoRoket") return;
    EnemyRoket* rocket = AirDefenceRocket(*this, object, "no hit");
    // Null also covers a rocket already going, which is what limits a contact reported on every
    // step to one hit.
    if (!rocket) return;
    // The display is charged before the rocket explodes; if DisplayOn throws, the explosion is not
    // reached.
    if (HeadUpDisplay* hud = DisplayOn(playerHp)) hud->HP_fall();
    rocket->ExplotionRoket();
}

}  // namespace vr
