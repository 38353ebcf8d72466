/*
 * Latches the arrival of a target for Control_machine, which reads dot_activate after each step
 * toward this waypoint; in this code only Start lowers the flag.
 */
#include "vehicles/Control_machine_dot.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"

namespace vr {

void Control_machine_dot::Describe(TypeBuilder<Control_machine_dot>& t) {
    t.Field("Radius", &Control_machine_dot::Radius, "radius of the wire sphere in the debug view, metres; set to 4 at start");
    t.Field("dot_activate", &Control_machine_dot::dot_activate, "a target (\"goal\") has entered the waypoint; stays true. Set to false at start");
}

void Control_machine_dot::Start() {
    // Overwrites the designer's value. Contact depends on the object's trigger volume, so changing
    // Radius does not change when a target arrives.
    Radius = 4;
    dot_activate = false;
}

void Control_machine_dot::Update() { DrawWireSphere(scene(), gameObject().position(), Radius); }

void Control_machine_dot::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag == "goal") dot_activate = true;
}

}  // namespace vr
