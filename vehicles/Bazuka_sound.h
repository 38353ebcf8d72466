#pragma once
// A launch sound: when the component starts it plays `myMUSIK_2` once at its object's position,
// as a sound of its own placed in the world, which goes on if the object is destroyed (on a
// rocket template, each rocket's launch is heard where it left).

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Bazuka_sound : public Component {
    VR_COMPONENT(Bazuka_sound)
public:
    Asset<AudioClip> myMUSIK_2;  // played once at start

    void Start() override;
};

}  // namespace vr
