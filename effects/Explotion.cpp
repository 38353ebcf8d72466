#include "effects/Explotion.h"

#include <array>
#include <vector>

#include "effects/CanBeDestroyed.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

void Explotion::Describe(TypeBuilder<Explotion>& t) {
    t.Field("maxEconomyRam", &Explotion::maxEconomyRam,
            "memory-saving mode: true removes the debris a blast reaches, false flings it for 1 s");
    t.Field("Radius", &Explotion::Radius, "radius of the swept sphere and of the push, metres");
    t.Field("Force", &Explotion::Force, "strength of the push on flung debris, newtons at the blast's centre");
    t.Field("b", &Explotion::b, "unused");
}

void Explotion::Update() {
    GameObject& self = gameObject();
    // The first frame's 2 s count; later frames would only repeat it. Set before the sweep so
    // that a fault in a wrecked object cannot leave the blast alive.
    if (!lifetimeSet_) {
        lifetimeSet_ = true;
        scene().Destroy(&self, kLifetime);
    }

    const Vec3 centre = self.position();
    std::array<Collider*, 64> nearby;
    const int found = OverlapSphere(scene(), centre, Radius, nearby);
    if (found <= static_cast<int>(nearby.size())) {
        for (int i = 0; i < found; ++i) Reach(*nearby[i]);
        return;
    }
    // A crowd: the same sweep into a list of its own (references, as a wreck may end a collider).
    for (const Ref<Collider>& c : OverlapSphere(scene(), centre, Radius))
        if (Collider* collider = c.TryGet()) Reach(*collider);
}

void Explotion::Reach(Collider& collider) {
    GameObject& other = collider.gameObject();
    // The sweep's list was taken before it began: an object reached through another of its
    // colliders earlier in the list is gone for the game already. (Later sweeps do not find it.)
    if (other.destroying()) return;
    if (auto* wreckable = other.GetComponent<CanBeDestroyed>()) wreckable->Dead();
    if (other.tag != "Crash_block" || other.destroying() || other.GetComponent<Rigidbody>()) return;
    if (maxEconomyRam) {
        scene().Destroy(&other);
        return;
    }
    auto* body = other.AddComponent<Rigidbody>();
    body->AddExplosionForce(Force, gameObject().position(), Radius, kLift, ForceMode::Force);
    scene().Destroy(&other, kDebrisLifetime);
}

}  // namespace vr
