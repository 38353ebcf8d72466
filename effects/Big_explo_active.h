#pragma once
// The volume that drops a big rocket (Big_explo): when a collider of an object tagged "Player"
// enters it, gravity is switched on for the rigid body of `Big_ROKET`. A `Big_ROKET` without a
// rigid body is logged once and nothing falls.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Big_explo_active : public Component {
    VR_COMPONENT(Big_explo_active)
public:
    Ref<GameObject> Big_ROKET;  // the hanging rocket, with a rigid body

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
