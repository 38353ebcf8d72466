#pragma once
// The stereo switch of a scene: when it starts, the head-mounted view goes to stereo (one view
// per eye) with `VREnabled` true, or to one view with false, and "VR состояние: True" (or
// "False") is logged. VRDorvin is the same switch under another name.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class VrMode : public Component {
    VR_COMPONENT(VrMode)
public:
    bool VREnabled = false;  // the stereo mode wanted in this scene

    void Start() override;
};

// Sets the stereo mode of `component`'s engine and logs it (shared by VrMode and VRDorvin).
void SwitchVrMode(Component& component, bool enabled);

}  // namespace vr
