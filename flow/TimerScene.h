#pragma once
// Loads a scene after a number of frames: each frame `Timer` goes down by the frame time rounded
// up (FrameTicks), and once it is below 0 the scene `SceneName` is requested (with the defaults
// in the 101st frame; every later frame before the switch asks again).

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class TimerScene : public Component {
    VR_COMPONENT(TimerScene)
public:
    int Timer = 100;         // frames left; the load comes when it goes below 0
    int SetTimer = 100;      // what SetTimer_fuc puts back into Timer
    std::string SceneName;   // the scene loaded

    // Timer = SetTimer; returns it. Nothing in the game calls it.
    int SetTimer_fuc();

    void Update() override;
};

}  // namespace vr
