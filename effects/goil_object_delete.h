#pragma once
// Removes its object after a number of frames: every frame `Timer` counts down by FrameTicks (a
// frame of more than a second counts as 2 or more); when it falls below 0 the object is
// destroyed. With the default 300 that is the object's 301st frame.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class goil_object_delete : public Component {
    VR_COMPONENT(goil_object_delete)
public:
    int Timer = 300;     // frames left before the removal
    int SetTimer = 100;  // what SetTimer_fuc puts into Timer

    void Update() override;
    // Timer = SetTimer; returns it.
    int SetTimer_fuc();
};

}  // namespace vr
