#pragma once
// The stereo switch of a scene, as VrMode (same field, same behaviour).

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class VRDorvin : public Component {
    VR_COMPONENT(VRDorvin)
public:
    bool VREnabled = false;  // the stereo mode wanted in this scene

    void Start() override;
};

}  // namespace vr
