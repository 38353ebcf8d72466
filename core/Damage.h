#pragma once
// Damage between components, in one place. Each damageable component registers its
// `Damage(float)` operation with its rank, the order in which one hit reaches the damageable
// components of one object:
//
//     t.RankedOp("Damage", &Zombie::Damage, DamageRank::kZombie);
//
// A damage source hits an object, not a list of types, and says in a DamageRule what it does
// differently from "the same amount to every damageable component":
//
//     HitObject(target, shotDamage, kGunRule);  // the gun: a fixed 100 to destructible objects
//
// A new damageable type is reached by every source at once; only its rank is chosen here.

#include <span>

namespace vr {

class GameObject;

// The ranks, lowest first: the order the gun has always hit a mixed object in.
namespace DamageRank {
inline constexpr int kSwat = 10;
inline constexpr int kHpMachine = 20;
inline constexpr int kDestructibleObject = 30;
inline constexpr int kEnemyMob = 40;
inline constexpr int kSmartZombie = 50;
inline constexpr int kZombie = 60;
}  // namespace DamageRank

// One damageable type that a source hits with its own fixed amount, whatever the hit's amount.
struct FixedDamage {
    const char* type;  // the component type's name ("DestructibleObject")
    float amount;
};

// What one damage source does to the damageable components of the object it hits.
struct DamageRule {
    // The types it reaches (names); empty: every damageable type.
    std::span<const char* const> only;
    // Types that take a fixed amount from it instead of the hit's amount.
    std::span<const FixedDamage> fixed;
};

// Calls `Damage` on each damageable component of `target` that `rule` reaches, in rank order
// (components of one type: the first one only), with `amount` or the rule's fixed amount for
// that type. An error thrown by one component's
// Damage stops the hit there and goes on to the caller.
void HitObject(GameObject& target, float amount, const DamageRule& rule = {});

}  // namespace vr
