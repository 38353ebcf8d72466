/*
 * Counts down a machine's hit points and wrecks it at 0 in the way its type selects. An
 * AnimationType machine must have started before the hit that wrecks it, since Start fetches the
 * Animator that Damage uses.
 */
#include "core/HpMachine.h"

#include "core/Damage.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace vr {

void HpMachine::Describe(TypeBuilder<HpMachine>& t) {
    t.Enum<Type>("Type", {{"AnimationType", Type::AnimationType}, {"PhysicalType", Type::PhysicalType}});
    t.Field("health", &HpMachine::health, "hit points; never below 0");
    t.Field("type", &HpMachine::type, "what happens at 0 health: AnimationType sets \"Stage\" 2 on its Animator (it needs one); PhysicalType adds a Rigidbody so it falls");
    t.RankedOp("Damage", &HpMachine::Damage, DamageRank::kHpMachine);
}

void HpMachine::Start() { animatorMove = gameObject().GetComponent<Animator>(); }

void HpMachine::Damage(float dam) {
    health = health - dam > 0.0f ? health - dam : 0.0f;
    // A wreck stays at 0, so another hit passes this test again; the steps below must bear being
    // repeated.
    if (health != 0.0f) return;
    if (type == Type::AnimationType) {
        animatorMove->SetInteger("Stage", 2);
        // The gun picks targets by tag, so from here on its gaze no longer counts down on the
        // wreck.
        gameObject().tag = "Untagged";
    }
    if (type == Type::PhysicalType) {
        // One body per object: a wreck hit again keeps the body it has.
        if (!gameObject().GetComponent<Rigidbody>()) gameObject().AddComponent<Rigidbody>();
        gameObject().tag = "Untagged";
    }
}

}  // namespace vr
