#pragma once
// Blast damage, on a blast object with a trigger volume: every solid collider that enters the
// volume and whose object carries a DestructibleObject takes a hit of 1000, once per entry
// (through core/Damage.h, which reaches only the destructible objects). Trigger volumes and
// objects without a DestructibleObject are ignored.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class ExploDamage : public Component {
    VR_COMPONENT(ExploDamage)
public:
    // The hit a destructible object takes from a blast.
    static constexpr float kDamage = 1000;

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
