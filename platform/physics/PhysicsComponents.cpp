/*
 * Hands the registry the physics component types, and the engine a factory that builds a
 * PhysicsWorld from the scene it is given.
 */
#include "platform/physics/PhysicsComponents.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace vr {

void RegisterPhysicsComponents(Registry& registry) {
    registry.Add<BoxCollider>();
    registry.Add<SphereCollider>();
    registry.Add<CapsuleCollider>();
    registry.Add<MeshCollider>();
    registry.Add<Rigidbody>();
}

void RegisterPhysicsSystems(Engine& engine) {
    // The world holds a reference to this scene, so it must not outlive it.
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<PhysicsWorld>(scene); });
}

}  // namespace vr
