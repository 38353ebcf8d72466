#pragma once
// The player's rocket (the bazooka's): flies straight ahead at `Speed` and looks ahead with a
// ray of `rayDistance` from where it has just moved to, on the default ray layers. When the
// nearest collider on that ray is solid (not a trigger volume) and its object carries one of the
// tags in `tagsExplotionRocket`, the rocket dies (Dead): a copy of `Exp` and then of `Exp_Rend`
// at its position and rotation, and its object is gone. A rocket that nothing stops is removed
// 20 s after it starts.
//
// The look-ahead covers only the stretch in front of the new position: a rocket that moves
// farther than `rayDistance` in one frame can pass a thin target. A trigger volume nearest on
// the ray hides what lies behind it for that frame. With an empty tag list the rocket never
// explodes. Per frame: one ray; no allocation.

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Roket : public Component {
    VR_COMPONENT(Roket)
public:
    float Speed = 0;              // metres per second along its forward axis
    Ref<GameObject> Exp;          // the blast template left where the rocket dies
    Ref<GameObject> Exp_Rend;     // the blast's visible part, made right after it
    float rayDistance = 2;        // metres looked ahead each frame
    std::vector<std::string> tagsExplotionRocket{"goal", "goal_crashed", "T"};  // tags it explodes on

    // The blast and its visible part at the rocket, then the rocket's object goes. Once only:
    // a rocket already gone makes nothing.
    void Dead();

    void Start() override;
    void Update() override;
};

}  // namespace vr
