#pragma once
// Two small helpers for game components.
//
// Require: the target of a reference this step needs, or a MissingReference that names the
// component's object and what it lacks ("'Zombie1' has no NavMeshAgent", "'Zombie1': its
// NavMeshAgent was destroyed"). The engine logs it at the hook boundary and the steps before
// keep their effect. The name defaults to the component type's:
//
//     Require(agent, *this).SetDestination(target);
//     Require(psBlood, *this, "blood effect (psBlood)").Play();
//
// TryStep: runs one step that the game treats as best effort (turning to face the player, a
// muzzle effect). A failure there, any error or a missing reference, ends only that step,
// silently; the caller goes on. True when the step ran to its end.
//
//     TryStep([&] { gameObject().LookAt(Require(player, *this, "player").position()); });

#include <exception>
#include <string>
#include <utility>

#include "platform/base/Handle.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace vr {

// Throws the MissingReference described above for `what` on `self`'s object.
[[noreturn]] void ThrowMissing(const Component& self, const std::string& what, bool wasEmpty);

template <typename T>
T& Require(const Ref<T>& ref, const Component& self, const char* what = T::kTypeName) {
    if (T* p = ref.TryGet()) return *p;
    ThrowMissing(self, what, ref.empty());
}

template <typename F>
bool TryStep(F&& step) {
    try {
        std::forward<F>(step)();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vr
