#pragma once
// A machine with a health of its own (a bare float, not an Hp record). At 0 it stops being a
// target (tag "Untagged") and either plays its destroyed animation ("Stage" = 2) or becomes a
// free rigid body that falls. The wreck stays in the scene.

#include "platform/animation/Animator.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class HpMachine : public Component {
    VR_COMPONENT(HpMachine)
public:
    // What happens at 0 health.
    enum class Type {
        AnimationType = 0,  // "Stage" = 2 on the machine's animation controller
        PhysicalType = 1,   // a Rigidbody is added, so the machine falls under gravity
    };

    float health = 100;              // never below 0
    Type type = Type::AnimationType;

    // Takes a hit of `dam`; the hit that reaches exactly 0 wrecks the machine.
    void Damage(float dam);

    void Start() override;

private:
    Ref<Animator> animatorMove;  // on the machine's own object, taken at start
};

}  // namespace vr
