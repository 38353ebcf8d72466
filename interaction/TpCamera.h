#pragma once
// Each time its object is activated: with `cameraEnable` the player's camera (the first Camera
// on the object named "Player" or its children) is switched on; without it, the camera is
// switched off and "Player" is put at the place named "TpSet", position then rotation. Writes
// "TP Camera" to the log either way.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class TpCamera : public Component {
    VR_COMPONENT(TpCamera)
public:
    bool cameraEnable = true;  // true: switch the player's camera on; false: off, and move the player to "TpSet"

    void OnEnable() override;
};

}  // namespace vr
