#pragma once
// Homing on the rotor blades: counts `Timer` down by whole frames (FrameTicks) and, in every
// frame in which it is below 0, turns its object to face the object tagged "Lopasti" (found at
// start). With the default 6 it turns from the 7th frame on, every frame, so it follows a moving
// helicopter. It moves nothing itself: on an object that also flies forward (PVO_roket) it makes
// that rocket home. Without rotor blades it keeps its course.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class PVO_korrekt_roket : public Component {
    VR_COMPONENT(PVO_korrekt_roket)
public:
    Ref<GameObject> goal;  // the object tagged "Lopasti", found at start
    int Timer = 6;         // frames left before the steering starts
    int SetTimer = 6;      // what SetTimer_fuc puts back into Timer

    // Timer = SetTimer; returns it (for designers' events).
    int SetTimer_fuc();

    void Start() override;
    void Update() override;
};

}  // namespace vr
