#pragma once
// Gives the animation system what culling animators needs from the view, render and physics
// layers (AnimationSystem::SetCullingHooks): the views of the scene's cameras and the reach of
// an animated object's meshes.

namespace vr {

class Engine;

void RegisterAnimatorCulling(Engine& engine);

}  // namespace vr
