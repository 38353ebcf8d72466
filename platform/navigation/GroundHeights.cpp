/*
 * Puts points on the walkable surface by interpolating the heights of source triangles. Build
 * drops steep, downward and degenerate triangles, stores the rest in tris_ and lists each in every
 * grid cell its bounding box overlaps. Snap can therefore read a single cell, test its triangles
 * from above and keep the highest hit within a height window. In the Vec2 values here, y holds the
 * world's z.
 */
#include "platform/navigation/GroundHeights.h"

#include <algorithm>
#include <cmath>

namespace vr {

void GroundHeights::Clear() {
    tris_.clear();
    cellStart_.clear();
    cellTris_.clear();
    width_ = depth_ = 0;
}

void GroundHeights::Build(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, float maxSlope) {
    Clear();
    // For a 45 degree limit this is about 0.7071 - 0.0001 = 0.7070; the slack keeps triangles that
    // lie exactly at the limit.
    const float minUp = std::cos(glm::radians(std::clamp(maxSlope, 0.0f, 90.0f))) - 1e-4f;
    Vec2 lo(1e30f), hi(-1e30f);
    struct Span {
        Vec2 lo, hi;  // of a triangle seen from above
    };
    std::vector<Span> spans;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vec3 a = vertices[triangles[t]], b = vertices[triangles[t + 1]], c = vertices[triangles[t + 2]];
        const Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // Upward-facing and no steeper than the slope, as Recast reads the walked side.
        if (!(len > 1e-12f) || n.y / len < minUp) continue;
        const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
        tris_.push_back({c.x, c.z, b.z - c.z, c.x - b.x, c.z - a.z, a.x - c.x, d, a.y, b.y, c.y});
        spans.push_back({Vec2(std::min({a.x, b.x, c.x}), std::min({a.z, b.z, c.z})),
                         Vec2(std::max({a.x, b.x, c.x}), std::max({a.z, b.z, c.z}))});
        for (const Vec3& v : {a, b, c}) {
            lo = glm::min(lo, Vec2(v.x, v.z));
            hi = glm::max(hi, Vec2(v.x, v.z));
        }
    }
    if (tris_.empty()) return;
    // 2 m cells, or coarser for a level so wide that the grid would pass a million cells.
    cell_ = std::max(2.0f, std::sqrt((hi.x - lo.x) * (hi.y - lo.y) / 1e6f));
    origin_ = lo;
    // The added cell holds the far edge: 10 m at 2 m cells gives 6, and a point at 10 m falls in
    // index 5.
    width_ = static_cast<int>((hi.x - lo.x) / cell_) + 1;
    depth_ = static_cast<int>((hi.y - lo.y) / cell_) + 1;
    auto range = [&](const Span& t, int& x0, int& z0, int& x1, int& z1) {
        const Vec2 a = t.lo, b = t.hi;
        x0 = std::clamp(static_cast<int>((a.x - origin_.x) / cell_), 0, width_ - 1);
        z0 = std::clamp(static_cast<int>((a.y - origin_.y) / cell_), 0, depth_ - 1);
        x1 = std::clamp(static_cast<int>((b.x - origin_.x) / cell_), 0, width_ - 1);
        z1 = std::clamp(static_cast<int>((b.y - origin_.y) / cell_), 0, depth_ - 1);
    };
    cellStart_.assign(static_cast<size_t>(width_) * depth_ + 1, 0);
    for (const Span& t : spans) {
        int x0, z0, x1, z1;
        range(t, x0, z0, x1, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) ++cellStart_[z * width_ + x + 1];
    }
    // Counts sit one slot late, so the running sum turns them into starts: 2, 0 and 3 triangles
    // give 0, 2, 2, 5.
    for (size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
    cellTris_.resize(cellStart_.back());
    // Write cursors, copied so that cellStart_ keeps the starts.
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < tris_.size(); ++i) {
        int x0, z0, x1, z1;
        range(spans[i], x0, z0, x1, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) cellTris_[fill[z * width_ + x]++] = static_cast<int>(i);
    }
}

Vec3 GroundHeights::Snap(const Vec3& p, float below, float over, float fallback) const {
    Vec3 out = p - Vec3(0, fallback, 0);
    if (tris_.empty()) return out;
    // A plain cast would turn -0.5 into 0 and let points just outside the grid into its first
    // cells; floor gives -1.
    const int x = static_cast<int>(std::floor((p.x - origin_.x) / cell_));
    const int z = static_cast<int>(std::floor((p.z - origin_.y) / cell_));
    if (x < 0 || z < 0 || x >= width_ || z >= depth_) return out;
    constexpr float kEdge = 1e-5f;
    float best = -1e30f;
    const int cell = z * width_ + x;
    for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
        const Tri& t = tris_[cellTris_[k]];
        // Barycentric coordinates of p in the triangle seen from above.
        if (std::abs(t.d) < 1e-12f) continue;
        const float dx = p.x - t.cx, dz = p.z - t.cz;
        const float u = (t.bzcz * dx + t.cxbx * dz) / t.d;
        // The tolerance keeps a point on an edge shared by two triangles from being rejected by
        // both through rounding.
        if (u < -kEdge) continue;
        const float v = (t.czaz * dx + t.axcx * dz) / t.d;
        if (v < -kEdge || u + v > 1 + kEdge) continue;
        const float h = u * t.ay + v * t.by + (1 - u - v) * t.cy;
        // With p.y 5, below 1 and over 0.3, heights from 4 to 5.3 count; of 4.2 and 4.9 the latter
        // wins.
        if (h <= p.y + over && h >= p.y - below && h > best) best = h;
    }
    if (best > -1e29f) out.y = best;
    return out;
}

}  // namespace vr
