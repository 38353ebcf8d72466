/*
 * Steers an object through three waypoints, one step per frame, with iter_target as its progress.
 * Update moves toward the current waypoint and then reads that waypoint's dot_activate, a flag
 * raised by physics contact and not by any distance measured here.
 */
#include "vehicles/Control_machine.h"

#include <algorithm>

#include "platform/scene/Engine.h"
#include "platform/scene/TemplateCopy.h"
#include "vehicles/Control_machine_dot.h"

namespace vr {

void Control_machine::Describe(TypeBuilder<Control_machine>& t) {
    t.Field("dot1", &Control_machine::dot1, "the first waypoint (an object with Control_machine_dot)");
    t.Field("dot2", &Control_machine::dot2, "the second waypoint");
    t.Field("dot3", &Control_machine::dot3, "the third waypoint; after it the machine stops");
    t.Field("Speed", &Control_machine::Speed, "fraction of the remaining distance to the waypoint covered per second; set to 1 at start");
    t.Field("iter_target", &Control_machine::iter_target, "number of the current waypoint (1 to 3; 4: done); set to 1 at start");
    t.Field("Active_move", &Control_machine::Active_move, "the machine drives; set by a Control_machine_active start trigger");
}

void Control_machine::Start() {
    Speed = 1;
    iter_target = 1;
}

void Control_machine::Update() {
    if (!Active_move) return;
    const Ref<GameObject>* dots[] = {&dot1, &dot2, &dot3};
    // Guards the array index below: the 4 left after the third waypoint would otherwise read
    // dots[3].
    if (iter_target < 1 || iter_target > 3) return;
    const GameObject* dot = dots[iter_target - 1]->TryGet();
    if (!dot) {
        ++iter_target;
        return;
    }
    GameObject& self = gameObject();
    const Vec3 target = dot->position();
    self.LookAt(target);
    // With Speed 1 and a frame of 0.02 s the share is 0.02, so 10 m away the machine covers 0.2 m.
    // The clamp keeps a long frame from overshooting the waypoint.
    const float share = std::clamp(Speed * engine().time.deltaTime, 0.0f, 1.0f);
    self.SetPosition(Lerp(self.position(), target, share));
    const auto* waypoint = dot->GetComponent<Control_machine_dot>();
    if (!waypoint) {
        LogOnce(*this, "waypoint", Component::Describe() + ": waypoint '" + dot->Path() + "' has no Control_machine_dot; it is never reached");
        return;
    }
    // A flag already raised by another target passes this waypoint after a single frame of
    // driving.
    if (waypoint->dot_activate) ++iter_target;
}

}  // namespace vr
