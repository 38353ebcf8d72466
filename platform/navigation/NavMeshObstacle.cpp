#include "platform/navigation/NavMeshObstacle.h"

#include <algorithm>

#include "platform/navigation/NavMeshInternal.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

void NavMeshObstacle::Describe(TypeBuilder<NavMeshObstacle>& t) {
    t.Enum<Shape>("Shape", {{"Box", Shape::Box}, {"Capsule", Shape::Capsule}});
    t.Field("shape", &NavMeshObstacle::shape);
    t.Field("center", &NavMeshObstacle::center);
    t.Field("size", &NavMeshObstacle::size);
    t.Field("radius", &NavMeshObstacle::radius);
    t.Field("height", &NavMeshObstacle::height);
}

NavMeshObstacle::~NavMeshObstacle() {
    if (mesh_ && slot_) mesh_->RemoveObstacle(*this);
}

float NavMeshObstacle::avoidanceRadius() const {
    const Vec3 s = glm::abs(gameObject().lossyScale());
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
