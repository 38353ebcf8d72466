#pragma once
// Opens a door-style animation when the scene starts: switches on the Animator of its own object
// and plays its state "Open". Without an animator, or if either step fails, nothing happens.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class RestartAnimator : public Component {
    VR_COMPONENT(RestartAnimator)
public:
    void Start() override;
};

}  // namespace vr
