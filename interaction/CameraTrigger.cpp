/*
 * Copies a designer flag to the enabled state of its own object's Animator when the player enters.
 */
#include "interaction/CameraTrigger.h"

#include "platform/animation/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void CameraTrigger::Describe(TypeBuilder<CameraTrigger>& t) {
    t.Field("stage", &CameraTrigger::stage, "true: the player's entry switches this object's animation on; false: off");
}

void CameraTrigger::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    // Required only after the tag test, so an object without an Animator throws when the player
    // enters, not at start.
    RequireComponent<Animator>(gameObject()).SetEnabled(stage);
}

}  // namespace vr
