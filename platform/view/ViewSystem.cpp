/*
 * Ties the view components to the platform: a registry learns the three component types, an engine
 * gets a factory that makes a ViewSystem for a scene, and `Of` looks that system up again.
 */
#include "platform/view/ViewSystem.h"

#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/view/Camera.h"
#include "platform/view/GazeReticle.h"
#include "platform/view/HeadTracker.h"

namespace vr {

ViewSystem* ViewSystem::Of(Scene& scene) { return scene.GetSystem<ViewSystem>(); }

void RegisterViewComponents(Registry& registry) {
    registry.Add<Camera>();
    registry.Add<GazeReticle>();
    registry.Add<HeadTracker>();
}

void RegisterViewSystems(Engine& engine) {
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<ViewSystem>(scene); });
}

}  // namespace vr
