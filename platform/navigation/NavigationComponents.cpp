/*
 * Hooks navigation into the engine: the registry learns the component types and the keys of the
 * "navigation" scene setting, while the engine gets a factory that builds a NavMesh for the scene
 * it is handed.
 */
#include "platform/navigation/NavigationComponents.h"

#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace vr {

void RegisterNavigationComponents(Registry& registry) {
    registry.Add<NavMeshAgent>();
    registry.Add<NavMeshObstacle>();
    registry.AddSceneSetting("navigation", {"agentRadius", "agentHeight", "agentMaxClimb", "agentMaxSlope", "cellSize",
                                            "cellHeight", "walkableLayers", "maxAgents", "build", "baked"});
}

void RegisterNavigationSystems(Engine& engine) {
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<NavMesh>(scene); });
}

}  // namespace vr
