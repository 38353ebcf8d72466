#include "platform/physics/ShapeQueries.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vr {

bool RayBox(const Vec3& origin, const Vec3& direction, float maxDistance, const Vec3& center, const Quat& rotation,
            const Vec3& halfExtents, ShapeRayHit& hit) {
    const Quat inverse = glm::conjugate(rotation);
    const Vec3 o = inverse * (origin - center);
    // A ray from inside (an enemy's sight ray starts in its own box) is done before the
    // direction is turned.
    if (std::abs(o.x) <= halfExtents.x && std::abs(o.y) <= halfExtents.y && std::abs(o.z) <= halfExtents.z) return false;
    const Vec3 d = inverse * direction;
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

bool RayShape(const SimpleShape& s, const Vec3& origin, const Vec3& direction, float maxDistance, ShapeRayHit& hit) {
    switch (s.kind) {
        case SimpleShape::Kind::Box: return RayBox(origin, direction, maxDistance, s.center, s.rotation, s.halfExtents, hit);
        case SimpleShape::Kind::Sphere: return RaySphere(origin, direction, maxDistance, s.center, s.radius, hit);
        case SimpleShape::Kind::Capsule: return RayCapsule(origin, direction, maxDistance, s.a, s.b, s.radius, hit);
    }
    return false;
}

namespace {

// The point of segment p-q nearest to `c`.
Vec3 NearestOnSegment(const Vec3& p, const Vec3& q, const Vec3& c) {
    const Vec3 d = q - p;
    const float dd = glm::dot(d, d);
    if (dd < 1e-12f) return p;
    return p + d * std::clamp(glm::dot(c - p, d) / dd, 0.0f, 1.0f);
}

// The squared distance between segments p1-q1 and p2-q2 (Ericson, Real-Time Collision Detection 5.1.9).
float SegmentSegmentDistance2(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s, t;
    if (a <= 1e-12f && e <= 1e-12f) return glm::dot(r, r);
    if (a <= 1e-12f) {
        s = 0;
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= 1e-12f) {
            t = 0;
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2), denom = a * e - b * b;
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vec3 gap = (p1 + d1 * s) - (p2 + d2 * t);
    return glm::dot(gap, gap);
}

// The squared distance from `p` (in the box's own axes) to a box of half extents `h` at the origin.
float PointBoxDistance2(const Vec3& p, const Vec3& h) {
    const Vec3 outside = glm::max(glm::abs(p) - h, Vec3(0));
    return glm::dot(outside, outside);
}

// The squared distance from segment p-q to a box; the distance along a segment to a convex
// shape is convex, so a ternary search finds its least value.
float SegmentBoxDistance2(const SimpleShape& box, const Vec3& p, const Vec3& q) {
    const Quat inverse = glm::conjugate(box.rotation);
    const Vec3 lp = inverse * (p - box.center), lq = inverse * (q - box.center);
    if (lp == lq) return PointBoxDistance2(lp, box.halfExtents);  // a point (a sphere's centre)
    float lo = 0, hi = 1;
    auto at = [&](float t) { return PointBoxDistance2(lp + (lq - lp) * t, box.halfExtents); };
    for (int i = 0; i < 40; ++i) {
        const float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (at(m1) < at(m2)) hi = m2; else lo = m1;
    }
    return std::min({at(0), at(1), at(0.5f * (lo + hi))});
}

// The least gap between two boxes along their fifteen separating axes: positive when an axis
// parts them (the true distance is at least this), otherwise not above 0 (they overlap). The
// first gap found above `enough` is returned at once.
float SeparatingGap(const SimpleShape& x, const SimpleShape& y, float enough) {
    const glm::mat3 ax = glm::mat3_cast(x.rotation), ay = glm::mat3_cast(y.rotation);
    const Vec3 t = y.center - x.center;
    float widest = -1e30f;
    auto gapAlong = [&](const Vec3& axis) {
        const float len2 = glm::dot(axis, axis);
        if (len2 < 1e-10f) return;  // parallel edges: the face axes decide
        const Vec3 n = axis / std::sqrt(len2);
        float rx = 0, ry = 0;
        for (int i = 0; i < 3; ++i) {
            rx += x.halfExtents[i] * std::abs(glm::dot(ax[i], n));
            ry += y.halfExtents[i] * std::abs(glm::dot(ay[i], n));
        }
        widest = std::max(widest, std::abs(glm::dot(t, n)) - rx - ry);
    };
    for (int i = 0; i < 3 && widest <= enough; ++i) {
        gapAlong(ax[i]);
        gapAlong(ay[i]);
        for (int j = 0; j < 3 && widest <= enough; ++j) gapAlong(glm::cross(ax[i], ay[j]));
    }
    return widest;
}

// Corners and edges of a box in world space.
void BoxCorners(const SimpleShape& b, Vec3 (&corner)[8]) {
    for (int i = 0; i < 8; ++i)
        corner[i] = b.center + b.rotation * Vec3(i & 1 ? b.halfExtents.x : -b.halfExtents.x, i & 2 ? b.halfExtents.y : -b.halfExtents.y,
                                                 i & 4 ? b.halfExtents.z : -b.halfExtents.z);
}

// The squared distance between two boxes that do not overlap: their nearest points lie on a
// corner of one and the other box, or on an edge of each.
float BoxBoxDistance2(const SimpleShape& x, const SimpleShape& y) {
    Vec3 cx[8], cy[8];
    BoxCorners(x, cx);
    BoxCorners(y, cy);
    float best = 1e30f;
    for (int i = 0; i < 8; ++i) {
        best = std::min(best, PointBoxDistance2(glm::conjugate(y.rotation) * (cx[i] - y.center), y.halfExtents));
        best = std::min(best, PointBoxDistance2(glm::conjugate(x.rotation) * (cy[i] - x.center), x.halfExtents));
    }
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4}) {
            if (i & bit) continue;
            for (int j = 0; j < 8; ++j)
                for (int bit2 : {1, 2, 4})
                    if (!(j & bit2)) best = std::min(best, SegmentSegmentDistance2(cx[i], cx[i | bit], cy[j], cy[j | bit2]));
        }
    return best;
}

// Whether `p` lies in the box (on its faces too).
bool InBox(const SimpleShape& box, const Vec3& p) {
    const Vec3 local = glm::abs(glm::conjugate(box.rotation) * (p - box.center));
    return local.x <= box.halfExtents.x && local.y <= box.halfExtents.y && local.z <= box.halfExtents.z;
}

bool BoxesTouch(const SimpleShape& x, const SimpleShape& y, float tolerance) {
    // A box whose centre lies in the other overlaps it (an enemy standing in a volume).
    if (InBox(x, y.center) || InBox(y, x.center)) return true;
    const float gap = SeparatingGap(x, y, tolerance);
    if (gap <= 0) return true;            // no axis parts them: they overlap
    if (gap > tolerance) return false;    // an axis parts them by more than the tolerance
    return BoxBoxDistance2(x, y) <= tolerance * tolerance;  // within it along some axis: measure
}

// A point inside a shape, and how far the shape reaches from it at most.
Vec3 Middle(const SimpleShape& s) { return s.kind == SimpleShape::Kind::Capsule ? 0.5f * (s.a + s.b) : s.center; }
float Reach(const SimpleShape& s) {
    switch (s.kind) {
        case SimpleShape::Kind::Box: return glm::length(s.halfExtents);
        case SimpleShape::Kind::Sphere: return s.radius;
        case SimpleShape::Kind::Capsule: return s.radius + 0.5f * glm::length(s.b - s.a);
    }
    return 0;
}

}  // namespace

bool Touching(const SimpleShape& x, const SimpleShape& y, float tolerance) {
    using Kind = SimpleShape::Kind;
    // Shapes whose bounding spheres lie farther apart than the tolerance do not touch (most
    // pairs a trigger volume's box meets); the margin keeps rounding on the safe side.
    const float apart = glm::length(Middle(y) - Middle(x)), within = Reach(x) + Reach(y) + tolerance;
    if (apart > within * (1 + 1e-5f) + 1e-5f) return false;
    if (x.kind == Kind::Box && y.kind == Kind::Box) return BoxesTouch(x, y, tolerance);
    if (y.kind == Kind::Box) return Touching(y, x, tolerance);
    // y is a sphere or a capsule: its segment (a point for a sphere) and radius.
    const Vec3 yp = y.kind == Kind::Sphere ? y.center : y.a, yq = y.kind == Kind::Sphere ? y.center : y.b;
    const float reach = y.radius + tolerance;
    switch (x.kind) {
        case Kind::Box:
            // An end inside the box decides it (the search below would find it no farther).
            if (InBox(x, yp) || InBox(x, yq)) return true;
            return SegmentBoxDistance2(x, yp, yq) <= reach * reach;
        case Kind::Sphere: {
            const float r = x.radius + reach;
            const Vec3 gap = NearestOnSegment(yp, yq, x.center) - x.center;
            return glm::dot(gap, gap) <= r * r;
        }
        case Kind::Capsule: {
            const float r = x.radius + reach;
            return SegmentSegmentDistance2(x.a, x.b, yp, yq) <= r * r;
        }
    }
    return false;
}

}  // namespace vr
