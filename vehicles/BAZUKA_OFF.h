#pragma once
// A re-arming checkpoint (a trigger volume on the same object): when an object tagged "goal_I"
// (the player's helicopter) enters it, the bazooka on `off_bazuka` goes back to searching
// (BAZUKA.Off_bazuka). This is what brings the bazooka back after a crash has left it idle.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class BAZUKA_OFF : public Component {
    VR_COMPONENT(BAZUKA_OFF)
public:
    Ref<GameObject> off_bazuka;  // the object carrying the BAZUKA to re-arm

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
