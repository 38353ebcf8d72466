#pragma once
// When the player (tag "Player") enters its trigger volume, the Animator on its own object is
// switched on (`stage` true) or off (false).

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class CameraTrigger : public Component {
    VR_COMPONENT(CameraTrigger)
public:
    bool stage = true;  // true: the player's entry switches the animation on; false: off

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
