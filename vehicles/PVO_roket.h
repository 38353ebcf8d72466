#pragma once
// An air-defence rocket that costs the player health at launch: when it starts it finds the
// head-up display (the object tagged "UI") and takes one hit (HP_fall) from it, whether or not
// it ever arrives; then it flies straight ahead at `Speed` and is removed 5 s after it starts.
// Without a display it does no harm. Paired with PVO_korrekt_roket on the same object it homes
// on the rotor blades.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class PVO_roket : public Component {
    VR_COMPONENT(PVO_roket)
public:
    float Speed = 10;         // metres per second along its forward axis
    Ref<GameObject> UI_HP;    // the object tagged "UI", found at start

    void Start() override;
    void Update() override;
};

}  // namespace vr
