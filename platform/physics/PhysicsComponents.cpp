#include "platform/physics/PhysicsComponents.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/scene/Engine.h"
#include "platform/physics/MeshCollider.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Registry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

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
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<PhysicsWorld>(scene); });
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<NavMesh>(scene); });
}

}  // namespace vr
