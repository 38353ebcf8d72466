/*
 * Holds a triangle mesh given in the object's own axes and answers nearest-point and bounding-box
 * queries by walking its lists in world space. Awake and SetMesh both bump the revision and log a
 * list that does not fit. ClosestPoint repeats the check itself, since the fields can also be
 * changed directly.
 */
#include "platform/physics/MeshCollider.h"

#include <limits>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr {

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
    DescribeCommon(t);
    t.Field("vertices", &MeshCollider::vertices, "corner points in the object's own axes, metres (scaled with the object)");
    t.Field("triangles", &MeshCollider::triangles, "three vertex indices per triangle, counter-clockwise seen from the front");
}

// An empty triangle list passes, so callers that need a triangle must test for that separately.
bool MeshCollider::Valid() const {
    if (triangles.size() % 3 != 0) return false;
    for (int i : triangles)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size()) return false;
    return true;
}

void MeshCollider::Awake() {
    // The loader fills the fields after construction: count them as a new mesh.
    ++revision_;
    if (!Valid())
        engine().log.Write(Component::Describe() + ": the triangle list does not fit the " + std::to_string(vertices.size()) +
                           " vertices (indices out of range or not a multiple of 3); the collider is empty");
}

// The new lists are stored even when they do not fit; the failure is only logged.
void MeshCollider::SetMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles) {
    vertices = std::move(newVertices);
    triangles = std::move(newTriangles);
    ++revision_;
    if (!Valid())
        engine().log.Write(Component::Describe() + ": the triangle list does not fit the " + std::to_string(vertices.size()) +
                           " vertices (indices out of range or not a multiple of 3); the collider is empty");
}

// The nearest point of triangle abc to p (Ericson, Real-Time Collision Detection, 5.1.5).
static Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    // The tests below find which part of the triangle is nearest: a corner, an edge or the face.
    // Each return rules out a region for the tests after it, so their order matters.
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so the quotient is the fraction along the edge.
    // With a (0,0,0), b (2,0,0), c (0,2,0) and p (1,-1,0), d1 is 2, d3 is -2 and vc is -8, giving
    // a + ab * 0.5 = (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Here p projects inside the face, and va, vb and vc are its unscaled weights for a, b and c;
    // dividing by their sum makes them add up to 1.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

Vec3 MeshCollider::ClosestPoint(const Vec3& point) const {
    // Without a usable triangle the centre stands in as the answer, and no index is followed.
    if (!Valid() || triangles.empty()) return WorldCenter();
    const GameObject& o = gameObject();
    const Vec3 offset = o.lossyScale() * center;
    auto world = [&](int i) { return o.TransformPoint(vertices[i]) + o.rotation() * offset; };
    Vec3 best = WorldCenter();
    float bestD = std::numeric_limits<float>::max();
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vec3 q = ClosestOnTriangle(point, world(triangles[t]), world(triangles[t + 1]), world(triangles[t + 2]));
        // Squared distance is enough for comparing and saves a root; on a tie the earlier triangle
        // stays.
        const float d = glm::dot(q - point, q - point);
        if (d < bestD) { bestD = d; best = q; }
    }
    return best;
}

Bounds MeshCollider::bounds() const {
    if (vertices.empty()) return {WorldCenter(), WorldCenter()};
    const GameObject& o = gameObject();
    const Vec3 offset = o.rotation() * (o.lossyScale() * center);
    // Starts inside out, so the first vertex sets both corners.
    Bounds b{Vec3(std::numeric_limits<float>::max()), Vec3(-std::numeric_limits<float>::max())};
    for (const Vec3& v : vertices) {
        const Vec3 w = o.TransformPoint(v) + offset;
        b.min = glm::min(b.min, w);
        b.max = glm::max(b.max, w);
    }
    return b;
}

}  // namespace vr
