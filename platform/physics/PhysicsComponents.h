#pragma once
// Registration of the physics components and system (called from PlatformComponents.cpp).

namespace vr {

class Engine;
class Registry;

// BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Rigidbody.
void RegisterPhysicsComponents(Registry& registry);
// A PhysicsWorld for every scene the engine loads.
void RegisterPhysicsSystems(Engine& engine);

}  // namespace vr
