#pragma once
// Removes its object `time` seconds after it starts (0: at the end of its first frame).

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class DestroyTimer : public Component {
    VR_COMPONENT(DestroyTimer)
public:
    float time = 0;  // seconds from start to the removal

    void Start() override;
};

}  // namespace vr
