#pragma once
// Ends the game after a number of frames, while switched on: each frame with `ON_Timer` true,
// `Timer` goes down by the frame time rounded up (FrameTicks); once it is below 0 the
// application is asked to quit (nothing is logged). With `ON_Timer` false the count stands.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class TimerExit : public Component {
    VR_COMPONENT(TimerExit)
public:
    int Timer = 100;      // frames left; the quit comes when it goes below 0
    bool ON_Timer = true;  // the designer's switch: the count runs only while true

    void Update() override;
};

}  // namespace vr
