/*
 * Compares the tag of whatever enters the volume with "goal_I" and, on a match, lets
 * BAZUKA::Off_bazuka reset the weapon's state, timer and screen together.
 */
#include "vehicles/BAZUKA_OFF.h"

#include "platform/physics/Collider.h"
#include "platform/scene/RequireComponent.h"
#include "vehicles/BAZUKA.h"

namespace vr {

void BAZUKA_OFF::Describe(TypeBuilder<BAZUKA_OFF>& t) {
    t.Field("off_bazuka", &BAZUKA_OFF::off_bazuka, "the object carrying the BAZUKA that goes back to searching when the helicopter (\"goal_I\") enters");
}

void BAZUKA_OFF::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "goal_I") return;
    RequireComponent<BAZUKA>(*off_bazuka).Off_bazuka();
}

}  // namespace vr
