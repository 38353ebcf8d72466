/*
 * Sets Active_move on the driver of another object; nothing here clears it, so leaving the volume
 * does not stop the machine.
 */
#include "vehicles/Control_machine_active.h"

#include "platform/physics/Collider.h"
#include "platform/scene/RequireComponent.h"
#include "vehicles/Control_machine.h"

namespace vr {

void Control_machine_active::Describe(TypeBuilder<Control_machine_active>& t) {
    t.Field("Control_machine", &Control_machine_active::Control_machine, "the machine (with a Control_machine) that starts driving when the player enters");
}

void Control_machine_active::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    // The vr:: is needed because the field Control_machine hides the class of the same name here.
    RequireComponent<vr::Control_machine>(*Control_machine).Active_move = true;
}

}  // namespace vr
