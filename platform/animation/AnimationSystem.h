#pragma once
// Animation's per-scene side: the scene's live animators (each joins when it becomes live and
// leaves when it stops), advanced by the frame time after the Update hooks.
//
// Culling: an animator whose cullingMode is CullTransforms is posed only when one of the
// scene's views may see its object: a sphere that holds its meshes in every pose (plus
// kCullMargin; Animator::cullCentre) against each view's pyramid. The views and the sphere come
// from the layers above (SetCullingHooks; the engine's own put together in
// platform/AnimatorCulling.cpp): the scene's cameras as wide as any screen or viewer lens shows
// them. They depend on the scene alone, never on a window, so a run headless and one on screen
// cull alike; without hooks every animator counts as seen. The system also keeps the waiting
// poses for the scene (Scene::PoseKeeper).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/animation/SharedPoses.h"
#include "platform/base/Math.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneSystem.h"

namespace vr {

class Animator;
class Engine;
class GameObject;
class Registry;

// One view of the scene: everything within `far` metres in front of `apex` (along the forward
// axis of the rotation `toView` undoes) and within tanX / tanY of the forward axis across and
// up; secX and secY are sqrt(1 + tan²), for spheres.
struct AnimatorView {
    Vec3 apex{0};
    Quat toView{1, 0, 0, 0};
    float tanX = 1, tanY = 1, far = 0;
    float secX = 1, secY = 1;
};

class AnimationSystem : public SceneSystem {
public:
    explicit AnimationSystem(Scene& scene);
    ~AnimationSystem() override;

    SystemList<Animator> animators;

    // Where a culled animator's object counts as seen: this much beyond its meshes' reach, for
    // the little the objects and cameras move after the animators have run (metres).
    static constexpr float kCullMargin = 0.5f;

    struct CullingHooks {
        // The scene's views this frame (out is cleared first).
        void (*gatherViews)(Scene& scene, std::vector<AnimatorView>& out) = nullptr;
        // The radius round the animator's cullCentre(), in its object's units, that its meshes
        // stay within in every pose of the state playing now; false when its pose may not
        // wait (a collider or body on an animated part that the physics would not ask for).
        bool (*measure)(const Animator& animator, float& radius) = nullptr;
    };
    // For every scene of the process from then on (the engine's modules set them once).
    static void SetCullingHooks(const CullingHooks& hooks);

    // Whether `animator`'s object may be seen from one of this frame's views (true without
    // hooks). Measures its reach first when a state started since the last time.
    bool Seen(Animator& animator);
    // Culling animators that were posed / left waiting in the last frame, for benchmarks.
    size_t seenLastFrame = 0, culledLastFrame = 0;

    void AfterUpdate(float dt) override;

    // The scene's pose keeper (Scene::PoseKeeper) for its animators.
    void CatchUpPose(GameObject& part);
    void CatchUpPoses();

    // The system of `scene`, or null (the template store has none).
    static AnimationSystem* Of(Scene& scene);

private:
    // A member rather than a second base: the scene's systems are found by dynamic_cast many
    // times a frame, which costs more through a class with two bases.
    struct Keeper final : Scene::PoseKeeper {
        AnimationSystem* system = nullptr;
        void CatchUpPose(GameObject& part) override { system->CatchUpPose(part); }
        void CatchUpPoses() override { system->CatchUpPoses(); }
    };
    Keeper keeper_;
    std::vector<AnimatorView> views_;
    SharedPoses shared_;  // the poses sampled in this pass
    bool anyWaiting_ = false;  // some pose may wait (set in AfterUpdate)
    // Counts AfterUpdate calls (0 skipped): an animator's object carries the pass in which it
    // last left its pose waiting. Every animator whose pose waits did so in the last pass: only
    // AfterUpdate leaves poses waiting, and anything else poses or flushes. (After the count
    // wraps, a mark left 65535 passes before may be taken for a waiting pose: the animator is
    // asked and has nothing to write.)
    uint16_t pass_ = 0;
};

// Animator.
void RegisterAnimationComponents(Registry& registry);
// An AnimationSystem for every scene `engine` loads.
void RegisterAnimationSystems(Engine& engine);

}  // namespace vr
