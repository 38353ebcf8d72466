#pragma once
// A waypoint of the machines (a trigger volume on the same object): `dot_activate` becomes true,
// for good, when any object tagged "goal" enters it, not only the machine driving to it. The
// debug view shows a red wire sphere of `Radius` around it.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Control_machine_dot : public Component {
    VR_COMPONENT(Control_machine_dot)
public:
    float Radius = 0;           // metres, for the debug drawing only; 4 at start
    bool dot_activate = false;  // a target has arrived; false at start

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
