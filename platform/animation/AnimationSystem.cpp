#include "platform/animation/AnimationSystem.h"

#include "platform/animation/Animator.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

AnimationSystem* AnimationSystem::Of(Scene& scene) { return scene.GetSystem<AnimationSystem>(); }

void AnimationSystem::AfterUpdate(float dt) {
    // A horde's animators and bones lie all over memory, and posing one waits mostly for its
    // bones to be fetched: the loop asks for what the animators a few places ahead will read
    // (the animator, then its lists, then its bones), each step once the one before has come.
    // An index loop: a pose change adds or removes nothing today, but stays safe if one ever does.
    constexpr size_t kObjectAhead = 6, kListsAhead = 3, kBonesAhead = 1;
    for (size_t i = 0; i < animators.size(); ++i) {
        if (i + kObjectAhead < animators.size()) {
            const char* at = reinterpret_cast<const char*>(animators[i + kObjectAhead]);
            for (size_t line = 0; line < sizeof(Animator); line += 64) __builtin_prefetch(at + line);
        }
        if (i + kListsAhead < animators.size()) animators[i + kListsAhead]->PrefetchLists();
        if (i + kBonesAhead < animators.size()) animators[i + kBonesAhead]->PrefetchBones();
        animators[i]->Advance(dt);
    }
}

void RegisterAnimationComponents(Registry& registry) { registry.Add<Animator>(); }

void RegisterAnimationSystems(Engine& engine) {
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<AnimationSystem>(scene); });
}

}  // namespace vr
