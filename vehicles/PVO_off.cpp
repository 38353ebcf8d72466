/*
 * Disables the aim component of up to two turrets; other components on them are left as they are,
 * and nothing here enables the aim again.
 */
#include "vehicles/PVO_off.h"

#include "platform/physics/Collider.h"
#include "vehicles/LookAt_me.h"

namespace vr {

void PVO_off::Describe(TypeBuilder<PVO_off>& t) {
    t.Field("PVO1", &PVO_off::PVO1, "a turret (with LookAt_me) that stops turning when the player enters; may be empty");
    t.Field("PVO2", &PVO_off::PVO2, "another turret stopped the same way; may be empty");
}

static void StopTurning(const Ref<GameObject>& turret) {
    const GameObject* object = turret.TryGet();
    // An empty turret and one without LookAt_me both give null here, so the other turret is still
    // handled.
    if (auto* aim = object ? object->GetComponent<LookAt_me>() : nullptr) aim->SetEnabled(false);
}

void PVO_off::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    StopTurning(PVO1);
    StopTurning(PVO2);
}

}  // namespace vr
