#pragma once
// A push: addForce gives the rigid body of its own object a force of `thrust` newtons along the
// object's forward axis (a force over the next physics step, not an impulse) and plays its own
// object's sound. With `test` it pushes once as soon as it starts. Designers bind addForce to
// scene or animation events.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class AudioSource;
class Rigidbody;

class PhysicaForce : public Component {
    VR_COMPONENT(PhysicaForce)
public:
    float thrust = 10;            // newtons along the forward axis
    bool test = false;            // push once as soon as the component starts
    Ref<Rigidbody> rigObject;     // set at start to the rigid body of its own object
    Ref<AudioSource> sound;       // set at start to the audio source of its own object

    void Start() override;
    // The push, then the sound.
    void addForce();
};

}  // namespace vr
