#pragma once
// An obstacle that navigation agents steer around (a crate, a parked car, a standing enemy).
// It follows its object and is avoided as an upright cylinder that covers its shape (a box
// counts by its larger horizontal half size). Switching it off removes it at once. An obstacle
// on an object that also has an enabled NavMeshAgent is left to the agent (agents avoid each
// other anyway), so the agent never avoids itself.

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace vr {

class NavMesh;
struct ObstacleSlot;

class NavMeshObstacle : public Component {
    VR_COMPONENT(NavMeshObstacle)
public:
    enum class Shape { Box = 0, Capsule = 1 };
    ~NavMeshObstacle() override;

    Shape shape = Shape::Box;
    Vec3 center{0};     // in the object's own axes, metres (scaled with the object)
    Vec3 size{1, 1, 1}; // Box: edge lengths, metres
    float radius = 0.5f;// Capsule: metres
    float height = 2;   // Capsule: metres

    // The radius of the cylinder agents avoid, world metres.
    float avoidanceRadius() const;
    bool inMesh() const { return slot_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavMesh;
    ObstacleSlot* slot_ = nullptr;
    NavMesh* mesh_ = nullptr;
};

}  // namespace vr
