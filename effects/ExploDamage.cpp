#include "effects/ExploDamage.h"

#include "core/Damage.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"

namespace vr {

namespace {
// A blast breaks scenery: of the damageable types only the destructible objects, with 1000.
const char* const kBlastReaches[] = {"DestructibleObject"};
const FixedDamage kBlastFixed[] = {{"DestructibleObject", ExploDamage::kDamage}};
const DamageRule kBlastRule{kBlastReaches, kBlastFixed};
}  // namespace

void ExploDamage::Describe(TypeBuilder<ExploDamage>&) {}

void ExploDamage::OnTriggerEnter(Collider& other) {
    // An object broken through another of its colliders is dead for the game at once, so its
    // second collider's entry does not reach here.
    if (other.isTrigger) return;
    HitObject(other.gameObject(), kDamage, kBlastRule);
}

}  // namespace vr
