#pragma once
// Sets off an alarm: when a collider of an object tagged "Player" enters its trigger volume,
// the Carefully on `Carefully_act` starts running. A running alarm goes on as it was; a quiet one
// starts again from 0 blinks.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Carefully_activate : public Component {
    VR_COMPONENT(Carefully_activate)
public:
    Ref<GameObject> Carefully_act;  // the object with the alarm (a Carefully)

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
