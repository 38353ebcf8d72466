#pragma once
// A start-up event: when the component starts, the designer-bound event `start` fires once.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneEvent.h"

namespace vr {

class gro : public Component {
    VR_COMPONENT(gro)
public:
    SceneEvent start;  // fired once, when the component starts

    void Start() override;
};

}  // namespace vr
