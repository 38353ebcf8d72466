#pragma once
// A machine's crash sound (a trigger volume on the same object): each time a blast (tag
// "Explotion") enters, `myMUSIK_1` plays once at the object's position as a sound of its own,
// and the AudioSource on the object is switched off (the machine's engine falls silent).

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Exp_mach_sound : public Component {
    VR_COMPONENT(Exp_mach_sound)
public:
    Asset<AudioClip> myMUSIK_1;  // the crash sound

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
