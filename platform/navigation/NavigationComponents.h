#pragma once
// Registration of the navigation components and system (called from PlatformComponents.cpp).

namespace vr {

class Engine;
class Registry;

// NavMeshAgent, NavMeshObstacle.
void RegisterNavigationComponents(Registry& registry);
// A NavMesh for every scene the engine loads (after its PhysicsWorld, whose colliders it reads).
void RegisterNavigationSystems(Engine& engine);

}  // namespace vr
