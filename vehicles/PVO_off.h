#pragma once
// A trigger volume that stops up to two turrets when the player's body ("Player") enters: the
// LookAt_me on `PVO1`, then on `PVO2`, is switched off (the turret keeps its last facing, for
// good). An empty or destroyed reference, or a turret without a LookAt_me, is skipped.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class PVO_off : public Component {
    VR_COMPONENT(PVO_off)
public:
    Ref<GameObject> PVO1;  // a turret carrying LookAt_me; may be empty
    Ref<GameObject> PVO2;  // another; may be empty

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
