#pragma once
// The loader screen: counts frames down on a 3D text ("ActionScene  ...  99", "...  98", ...)
// and then loads scene number 1 of the build list (the briefing that leads to the chosen
// mission). `SceneName` is only the label in front of the count.
//
// Each frame: `Timer` goes down by the frame time rounded up (1 for every frame up to a second,
// see FrameTicks), the text shows the new value, and from 0 on the load is requested (with the
// defaults in the 100th frame; every later frame before the switch asks again).

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Dorvin_Load_Scene : public Component {
    VR_COMPONENT(Dorvin_Load_Scene)
public:
    int Timer = 100;           // frames left
    int SetTimer = 100;        // what SetTimer_fuc puts back into Timer
    std::string SceneName;     // the label in front of the count; empty at start: "ActionScene"
    Ref<GameObject> View_Timer;  // carries the 3D text (TextMesh, or an overlay UiText)

    // Timer = SetTimer; returns it. Nothing in the game calls it.
    int SetTimer_fuc();

    void Start() override;
    void Update() override;
};

}  // namespace vr
