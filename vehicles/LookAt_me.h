#pragma once
// A turret's aim: keeps its object facing the entry `target_num` of `targets`, the objects
// tagged "goal_I" (the player's helicopter) found at start, in the order the search finds them.
// With no such object, an index outside the list or a target gone, it keeps its facing.
// PVO_off switches it off for good. Per frame: one turn; no allocation.

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class LookAt_me : public Component {
    VR_COMPONENT(LookAt_me)
public:
    std::string myTag = "goal_I";          // not used
    std::vector<Ref<GameObject>> targets;  // set at start to every object tagged "goal_I"
    int target_num = 0;                    // index in targets of the object faced

    void Start() override;
    void Update() override;
};

}  // namespace vr
