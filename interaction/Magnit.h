#pragma once
// Holds an object at an anchor while the player stays: on every physics step in which a
// collider of an object tagged "Player" stays in its trigger volume, `Magyit` is put at the
// position of `Magyit_dot` (its rotation unchanged). When the player leaves it stays where it
// was last put.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Magnit : public Component {
    VR_COMPONENT(Magnit)
public:
    Ref<GameObject> Magyit_dot;  // the anchor point
    Ref<GameObject> Magyit;      // the object held at the anchor

    void OnTriggerStay(Collider& other) override;
};

}  // namespace vr
