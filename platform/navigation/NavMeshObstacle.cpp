/*
 * Ties an obstacle component to its scene's NavMesh: enabling adds it, disabling or destroying
 * removes it, and avoidanceRadius turns the shape fields and the object's scale into one
 * world-space radius.
 */
#include "platform/navigation/NavMeshObstacle.h"

#include <algorithm>

#include "platform/navigation/NavMeshInternal.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

void NavMeshObstacle::Describe(TypeBuilder<NavMeshObstacle>& t) {
    t.Enum<Shape>("Shape", {{"Box", Shape::Box}, {"Capsule", Shape::Capsule}});
    t.Field("shape", &NavMeshObstacle::shape, "Box or Capsule: the hole it cuts in the navigation mesh");
    t.Field("center", &NavMeshObstacle::center, "in the object's own axes, metres (scaled with the object)");
    t.Field("size", &NavMeshObstacle::size, "Box: edge lengths, metres");
    t.Field("radius", &NavMeshObstacle::radius, "Capsule: metres");
    t.Field("height", &NavMeshObstacle::height, "Capsule: metres");
}

// Covers a component destroyed while it still holds a slot, so the mesh is not left pointing at
// it.
NavMeshObstacle::~NavMeshObstacle() {
    if (mesh_ && slot_) mesh_->RemoveObstacle(*this);
}

float NavMeshObstacle::avoidanceRadius() const {
    const Vec3 s = glm::abs(gameObject().lossyScale());
    // The absolute scale keeps a mirrored object's radius positive. A capsule of radius 0.5 under
    // scale (1, 3, 2) gives 0.5 * 2 = 1; the y scale plays no part.
    if (shape == Shape::Capsule) return std::abs(radius) * std::max(s.x, s.z);
    return 0.5f * std::max(std::abs(size.x) * s.x, std::abs(size.z) * s.z);
}

void NavMeshObstacle::OnEnable() {
    if (NavMesh* mesh = NavMesh::Of(scene())) mesh->AddObstacle(*this);
}

void NavMeshObstacle::OnDisable() {
    if (mesh_) mesh_->RemoveObstacle(*this);
}

}  // namespace vr
