/*
 * Pushes a body and plays a sound on request. Start fills both references from its own object,
 * replacing whatever the content put there, and addForce relies on them.
 */
#include "effects/PhysicaForce.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace vr {

void PhysicaForce::Describe(TypeBuilder<PhysicaForce>& t) {
    t.Field("thrust", &PhysicaForce::thrust, "strength of the push along the object's forward axis, newtons");
    t.Field("test", &PhysicaForce::test, "true: push once as soon as the component starts");
    t.Field("rigObject", &PhysicaForce::rigObject, "the rigid body pushed; set at start to the one on its own object");
    t.Field("sound", &PhysicaForce::sound, "the sound played with the push; set at start to the one on its own object");
    t.Op("addForce", &PhysicaForce::addForce);
}

void PhysicaForce::Start() {
    rigObject = gameObject().GetComponent<Rigidbody>();
    sound = gameObject().GetComponent<AudioSource>();
    // This has to follow the two lookups, because addForce uses both references.
    if (test) addForce();
}

void PhysicaForce::addForce() {
    // The forward axis is read at each call, so the push follows the object's current facing; a
    // negative `thrust` pushes backwards.
    rigObject->AddForce(thrust * gameObject().forward(), ForceMode::Force);
    sound->Play();
}

}  // namespace vr
