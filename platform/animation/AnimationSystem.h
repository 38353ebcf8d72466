#pragma once
// Animation's per-scene side: the scene's live animators (each joins when it becomes live and
// leaves when it stops), advanced by the frame time after the Update hooks.

#include <vector>

#include "platform/scene/SceneSystem.h"

namespace vr {

class Animator;
class Engine;
class Registry;

class AnimationSystem : public SceneSystem {
public:
    using SceneSystem::SceneSystem;

    std::vector<Animator*> animators;

    void AfterUpdate(float dt) override;

    // The system of `scene`, or null (the template store has none).
    static AnimationSystem* Of(Scene& scene);
};

// Animator.
void RegisterAnimationComponents(Registry& registry);
// An AnimationSystem for every scene `engine` loads.
void RegisterAnimationSystems(Engine& engine);

}  // namespace vr
