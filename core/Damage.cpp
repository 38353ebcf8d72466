/*
 * Turns one hit on an object into calls of the Damage operations its components have registered.
 * HitObject collects the components the rule lets through, sorts them by rank, then calls each
 * with the amount chosen for its type. Types are matched by registered name, so no component class
 * is needed here.
 */
#include "core/Damage.h"

#include <algorithm>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr {

namespace {

bool Reaches(const DamageRule& rule, const std::string& type) {
    if (rule.only.empty()) return true;
    return std::any_of(rule.only.begin(), rule.only.end(), [&](const char* name) { return type == name; });
}

float AmountFor(const DamageRule& rule, const std::string& type, float amount) {
    for (const FixedDamage& f : rule.fixed)
        if (type == f.type) return f.amount;
    return amount;
}

}  // namespace

void HitObject(GameObject& target, float amount, const DamageRule& rule) {
    struct Hit {
        Component* component;
        const OpInfo* op;
    };
    // Gathered first, then called: a Damage that adds components (a wreck's rigid body) does not
    // change who this hit reaches.
    std::vector<Hit> hits;
    for (const auto& c : target.components()) {
        const TypeInfo& type = c->type();
        const OpInfo* op = type.FindOp("Damage");
        // The rank doubles as the mark of a damageable type: a Damage operation without one is
        // passed over, as is one whose argument is not a float.
        if (!op || !op->rank || op->arg != ArgKind::Float || !Reaches(rule, type.name)) continue;
        if (std::any_of(hits.begin(), hits.end(), [&](const Hit& h) { return &h.component->type() == &type; })) continue;
        hits.push_back({c.get(), op});
    }
    // Stable, so types that share a rank are hit in component order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return *a.op->rank < *b.op->rank; });
    for (const Hit& h : hits) h.op->call(*h.component, ArgValue(AmountFor(rule, h.component->type().name, amount)));
}

}  // namespace vr
