#pragma once
// A machine's start trigger (a trigger volume on the same object): when the player's body
// ("Player") enters, the driver on `Control_machine` starts (Active_move).

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Control_machine_active : public Component {
    VR_COMPONENT(Control_machine_active)
public:
    Ref<GameObject> Control_machine;  // the object carrying the Control_machine to start

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
