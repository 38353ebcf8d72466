#pragma once
// The view's per-scene side: the scene's live cameras, gaze markers and head trackers (each joins when it
// becomes live and leaves when it stops). The viewer itself (stereo mode, lens profile) lives
// for the whole run: Viewer() in HeadMountedView.h.

#include <vector>

#include "platform/scene/SceneSystem.h"

namespace vr {

class Camera;
class Engine;
class GazeReticle;
class HeadTracker;
class Registry;

class ViewSystem : public SceneSystem {
public:
    using SceneSystem::SceneSystem;

    SystemList<Camera> cameras;
    SystemList<GazeReticle> reticles;
    SystemList<HeadTracker> headTrackers;   // the play loop feeds each sensor sample to these

    // The system of `scene`, or null (the template store has none).
    static ViewSystem* Of(Scene& scene);
};

// Camera, GazeReticle, HeadTracker.
void RegisterViewComponents(Registry& registry);
// A ViewSystem for every scene `engine` loads.
void RegisterViewSystems(Engine& engine);

}  // namespace vr
