#include "platform/physics/ShapeRays.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vr {

bool RayBox(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& center, const Quat& rotation,
            const Vec3& halfExtents, ShapeRayHit& hit) {
    const Quat inverse = glm::conjugate(rotation);
    const Vec3 o = inverse * (origin - center);
    const Vec3 d = inverse * direction;
    if (std::abs(o.x) <= halfExtents.x && std::abs(o.y) <= halfExtents.y && std::abs(o.z) <= halfExtents.z) return false;
    float enter = 0, exit = maxDistance;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (std::abs(o[i]) >= halfExtents[i]) return false;  // parallel to this slab, outside or on its face
            continue;
        }
        const float inv = 1.0f / d[i];
        float t0 = (-halfExtents[i] - o[i]) * inv, t1 = (halfExtents[i] - o[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        exit = std::min(exit, t1);
        if (enter >= exit) return false;  // passes it, or only touches an edge
    }
    if (axis < 0) return false;  // the origin is outside, so some slab is entered after it
    Vec3 n(0);
    n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    hit.distance = enter;
    hit.normal = rotation * n;
    return true;
}

bool RaySphere(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& center, float radius,
               ShapeRayHit& hit) {
    const Vec3 oc = origin - center;
    const float c = glm::dot(oc, oc) - radius * radius;
    if (c <= 0) return false;
    const float b = glm::dot(oc, direction);
    if (b >= 0) return false;  // heading away
    const float h = b * b - c;
    if (h <= 0) return false;  // passes it, or only touches it
    const float t = -b - std::sqrt(h);
    if (t > maxDistance) return false;
    hit.distance = t;
    hit.normal = (oc + direction * t) / radius;
    return true;
}

bool RayCapsule(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& a, const Vec3& b,
                float radius, ShapeRayHit& hit) {
    const Vec3 ba = b - a, oa = origin - a;
    const float baba = glm::dot(ba, ba);
    if (baba < 1e-12f) return RaySphere(origin, direction, maxDistance, a, radius, hit);
    // Inside: within the radius of the nearest point of the segment.
    const float along = std::clamp(glm::dot(oa, ba) / baba, 0.0f, 1.0f);
    const Vec3 offAxis = oa - ba * along;
    if (glm::dot(offAxis, offAxis) <= radius * radius) return false;

    const float bard = glm::dot(ba, direction), baoa = glm::dot(ba, oa);
    const float rdoa = glm::dot(direction, oa), oaoa = glm::dot(oa, oa);
    const float qa = baba - bard * bard;
    float best = -1;
    Vec3 normal(0);
    if (qa > 1e-9f * baba) {
        // The side of the infinite cylinder, kept where it lies between the two ends.
        const float qb = baba * rdoa - baoa * bard;
        const float qc = baba * oaoa - baoa * baoa - radius * radius * baba;
        const float h = qb * qb - qa * qc;
        if (h > 0) {
            const float t = (-qb - std::sqrt(h)) / qa;
            const float y = baoa + t * bard;
            if (t >= 0 && y > 0 && y < baba) {
                best = t;
                normal = (oa + direction * t - ba * (y / baba)) / radius;
            }
        }
    }
    if (best < 0) {
        // The end caps: the nearer sphere the ray meets.
        ShapeRayHit cap;
        for (const Vec3* end : {&a, &b})
            if (RaySphere(origin, direction, maxDistance, *end, radius, cap) && (best < 0 || cap.distance < best)) {
                best = cap.distance;
                normal = cap.normal;
            }
    }
    if (best < 0 || best > maxDistance) return false;
    hit.distance = best;
    hit.normal = normal;
    return true;
}

}  // namespace vr
