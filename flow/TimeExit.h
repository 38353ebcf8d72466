#pragma once
// Ends the game after a number of frames: each frame `Timer` goes down by the frame time rounded
// up (FrameTicks); once it is below 0 the application is asked to quit and "Quit" is logged, in
// that order, on every frame until it ends (with the defaults from the 101st frame).

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class TimeExit : public Component {
    VR_COMPONENT(TimeExit)
public:
    int Timer = 100;     // frames left; the quit comes when it goes below 0
    int SetTimer = 100;  // what SetTimer_fuc puts back into Timer

    // Timer = SetTimer; returns it. Nothing in the game calls it.
    int SetTimer_fuc();

    void Update() override;
};

}  // namespace vr
