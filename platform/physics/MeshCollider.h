#pragma once
// A triangle-mesh collider for static level geometry (floors, walls, terrain). Triangles are
// one-sided for rays: a ray hits a face only from its front (counter-clockwise seen from the
// outside), so a ray starting inside a closed mesh leaves it without a hit. Two mesh colliders
// never report a trigger contact with each other, and a mesh on a dynamic rigid body takes no
// part in the body's collisions (use boxes, spheres and capsules there).

#include <vector>

#include "platform/physics/Collider.h"

namespace vr {

class MeshCollider : public Collider {
    VR_COMPONENT(MeshCollider)
public:
    std::vector<Vec3> vertices;  // in the object's own space, metres (scaled with the object)
    std::vector<int> triangles;  // three vertex indices per triangle, counter-clockwise from the front

    Shape shape() const override { return Shape::Mesh; }
    Vec3 ClosestPoint(const Vec3& point) const override;
    Bounds bounds() const override;
    // Replaces the mesh (the world picks it up at the next step). Indices out of range, or a
    // count that is not a multiple of 3, make the collider empty and are logged once.
    void SetMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles);
    // Bumped by SetMesh and by the loader; the world rebuilds the shape when it changes.
    unsigned revision() const { return revision_; }
    // True when `triangles` indexes `vertices` correctly.
    bool Valid() const;

    void Awake() override;

private:
    unsigned revision_ = 1;
};

}  // namespace vr
