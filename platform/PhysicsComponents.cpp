/*
 * Adds the collider, body and navigation component types to a registry, and gives the engine the
 * factories that build a PhysicsWorld and a NavMesh for a scene.
 */
#include "platform/PhysicsComponents.h"

#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/Engine.h"
#include "platform/MeshCollider.h"
#include "platform/NavMesh.h"
#include "platform/NavMeshAgent.h"
#include "platform/NavMeshObstacle.h"
#include "platform/PhysicsWorld.h"
#include "platform/Registry.h"
#include "platform/Rigidbody.h"
#include "platform/SphereCollider.h"

namespace vr {

void RegisterPhysicsComponents(Registry& registry) {
    registry.Add<BoxCollider>();
    registry.Add<SphereCollider>();
    registry.Add<CapsuleCollider>();
    registry.Add<MeshCollider>();
    registry.Add<Rigidbody>();
    registry.Add<NavMeshAgent>();
    registry.Add<NavMeshObstacle>();
}

void RegisterPhysicsSystems(Engine& engine) {
    // PhysicsWorld is registered ahead of NavMesh. Neither factory captures anything; the scene
    // comes in as the argument.
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<PhysicsWorld>(scene); });
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<NavMesh>(scene); });
}

}  // namespace vr
