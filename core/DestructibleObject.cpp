/*
 * Breaks a piece of scenery: Damage passes the hit to the health record and, once that is empty,
 * spawns the effects and has the scene destroy the object.
 */
#include "core/DestructibleObject.h"

#include "core/Damage.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

void DestructibleObject::Describe(TypeBuilder<DestructibleObject>& t) {
    t.Field("effects", &DestructibleObject::effects, "templates copied at the object's position and rotation when it breaks, in this order");
    t.Live("health", [](DestructibleObject& d) { return d.health().GetHp(); }, "health now, hit points");
    t.RankedOp("Damage", &DestructibleObject::Damage, DamageRank::kDestructibleObject);
}

void DestructibleObject::Damage(float dam) {
    hp.SetDamage(dam);
    // The record clamps to exactly 0, so equality is enough: a hit of 60 leaves 39, a second one
    // leaves 0.
    if (hp.GetHp() != 0.0f) return;
    GameObject& self = gameObject();
    const Vec3 position = self.position();
    const Quat rotation = self.rotation();
    for (const Ref<GameObject>& effect : effects) scene().Instantiate(*effect, position, rotation);
    scene().Destroy(&self);
}

}  // namespace vr
