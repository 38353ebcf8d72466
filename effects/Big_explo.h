#pragma once
// A big rocket held in the air (with a rigid body and a trigger volume): on every physics step
// while a collider of an object tagged "T" stays in its volume, it puts a copy of its destroyed
// version `destroyed` at its own position and rotation and removes its own object. Used with
// Big_explo_active, which drops it when the player arrives. An empty `destroyed` is logged once;
// the rocket is removed all the same.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Big_explo : public Component {
    VR_COMPONENT(Big_explo)
public:
    Ref<GameObject> destroyed;     // the template of the destroyed rocket
    Ref<GameObject> Global_light;  // nothing reads it

    void OnTriggerStay(Collider& other) override;
};

}  // namespace vr
