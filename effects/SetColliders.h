#pragma once
// Every frame while `_SetColliders` is true: each direct child of its object, in order, gets a
// box collider, and its own object is destroyed, which at the end of the frame removes the
// children with it. With no children nothing happens and the check repeats every frame.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class SetColliders : public Component {
    VR_COMPONENT(SetColliders)
public:
    bool _SetColliders = false;  // the work is requested

    void Update() override;
};

}  // namespace vr
