/*
 * These helpers hold what several rockets and their targets do alike: book removal and a delayed
 * turn, make the turn, and resolve a tagged object to the component wanted. They keep no state;
 * the caller owns the target reference, which is filled at start and read again when the turn
 * comes due.
 */
#include "vehicles/RocketFlight.h"

#include "missions/HeadUpDisplay.h"
#include "platform/scene/RequireComponent.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TemplateCopy.h"
#include "vehicles/EnemyRoket.h"

namespace vr {

void StartTurningRocket(Component& rocket, Ref<GameObject>& target, std::string_view tag) {
    rocket.scene().Destroy(&rocket.gameObject(), 10);
    target = rocket.scene().FindWithTag(tag);
    // The call is looked up by name, so the rocket's own Describe must register an Op spelled
    // exactly "SetDerection".
    rocket.Invoke("SetDerection", 1);
}

void TurnToTarget(GameObject& rocket, const Ref<GameObject>& target) {
    if (const GameObject* t = target.TryGet()) rocket.LookAt(*t);
}

HeadUpDisplay* DisplayOn(const Ref<GameObject>& display) {
    const GameObject* object = display.TryGet();
    return object ? &RequireComponent<HeadUpDisplay>(*object) : nullptr;
}

EnemyRoket* AirDefenceRocket(const Component& who, const GameObject& object, std::string_view consequence) {
    // Tested before the lookup so that a rocket already being removed yields null and cannot be
    // counted twice by a caller that runs every physics step.
    if (object.destroying()) return nullptr;
    if (auto* rocket = object.GetComponent<EnemyRoket>()) return rocket;
    LogOnce(who, "PvoRoket", who.Describe() + ": '" + object.Path() + "' is tagged \"PvoRoket\" but carries no EnemyRoket; " +
                                 std::string(consequence));
    return nullptr;
}

}  // namespace vr
