#pragma once
// Registration of the physics and navigation components and systems (called from
// PlatformComponents.cpp).

namespace vr {

class Engine;
class Registry;

// BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Rigidbody, NavMeshAgent, NavMeshObstacle.
void RegisterPhysicsComponents(Registry& registry);
// A PhysicsWorld and a NavMesh for every scene the engine loads.
void RegisterPhysicsSystems(Engine& engine);

}  // namespace vr
