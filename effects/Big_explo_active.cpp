/*
 * Turns a player's entry into a fall by changing one flag on another object's rigid body; the
 * physics does the rest. The content check looks for the same two things the trigger relies on,
 * the rocket and its rigid body, so a gap can be reported before play.
 */
#include "effects/Big_explo_active.h"

#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TemplateCopy.h"

namespace vr {

void Big_explo_active::Describe(TypeBuilder<Big_explo_active>& t) {
    t.Field("Big_ROKET", &Big_explo_active::Big_ROKET, "the hanging rocket (with a rigid body) that falls when the player enters");
    t.Check([](const Big_explo_active& drop, std::vector<std::string>& doubts) {
        const GameObject* rocket = drop.Big_ROKET.TryGet();
        if (!rocket)
            doubts.push_back("Big_ROKET is not set: nothing falls");
        else if (!rocket->GetComponent<Rigidbody>())
            doubts.push_back("Big_ROKET has no Rigidbody: nothing falls");
    });
}

void Big_explo_active::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    auto* body = Big_ROKET->GetComponent<Rigidbody>();
    if (!body) {
        LogOnce(*this, "Big_ROKET.Rigidbody",
                Component::Describe() + ": 'Big_ROKET' has no Rigidbody; nothing falls");
        return;
    }
    // Setting the flag again on a later entry changes nothing, so no record of the first one is
    // needed.
    body->useGravity = true;
}

}  // namespace vr
