#pragma once
// A developer's key: in the frame the M key is released, "Load Creator" is logged and scene
// number 3 of the build list loads.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Cast_creator : public Component {
    VR_COMPONENT(Cast_creator)
public:
    void Update() override;
};

}  // namespace vr
