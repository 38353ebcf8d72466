#include "platform/animation/AnimationSystem.h"

#include "platform/animation/Animator.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

AnimationSystem* AnimationSystem::Of(Scene& scene) { return scene.GetSystem<AnimationSystem>(); }

void AnimationSystem::AfterUpdate(float dt) {
    // An index loop: a pose change adds or removes nothing today, but stays safe if one ever does.
    for (size_t i = 0; i < animators.size(); ++i) animators[i]->Advance(dt);
}

void RegisterAnimationComponents(Registry& registry) { registry.Add<Animator>(); }

void RegisterAnimationSystems(Engine& engine) {
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<AnimationSystem>(scene); });
}

}  // namespace vr
