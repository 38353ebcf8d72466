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
    const float minUp = std::cos(glm::radians(std::clamp(maxSlope, 0.0f, 90.0f))) - 1e-4f;
    Vec2 lo(1e30f), hi(-1e30f);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vec3 a = vertices[triangles[t]], b = vertices[triangles[t + 1]], c = vertices[triangles[t + 2]];
        const Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // Upward-facing and no steeper than the slope, as Recast reads the walked side.
        if (!(len > 1e-12f) || n.y / len < minUp) continue;
        tris_.push_back({a, b, c});
        for (const Vec3& v : {a, b, c}) {
            lo = glm::min(lo, Vec2(v.x, v.z));
            hi = glm::max(hi, Vec2(v.x, v.z));
        }
    }
    if (tris_.empty()) return;
    // 2 m cells, or coarser for a level so wide that the grid would pass a million cells.
    cell_ = std::max(2.0f, std::sqrt((hi.x - lo.x) * (hi.y - lo.y) / 1e6f));
    origin_ = lo;
    width_ = static_cast<int>((hi.x - lo.x) / cell_) + 1;
    depth_ = static_cast<int>((hi.y - lo.y) / cell_) + 1;
    auto range = [&](const Tri& t, int& x0, int& z0, int& x1, int& z1) {
        const Vec2 a(std::min({t.a.x, t.b.x, t.c.x}), std::min({t.a.z, t.b.z, t.c.z}));
        const Vec2 b(std::max({t.a.x, t.b.x, t.c.x}), std::max({t.a.z, t.b.z, t.c.z}));
        x0 = std::clamp(static_cast<int>((a.x - origin_.x) / cell_), 0, width_ - 1);
        z0 = std::clamp(static_cast<int>((a.y - origin_.y) / cell_), 0, depth_ - 1);
        x1 = std::clamp(static_cast<int>((b.x - origin_.x) / cell_), 0, width_ - 1);
        z1 = std::clamp(static_cast<int>((b.y - origin_.y) / cell_), 0, depth_ - 1);
    };
    cellStart_.assign(static_cast<size_t>(width_) * depth_ + 1, 0);
    for (const Tri& t : tris_) {
        int x0, z0, x1, z1;
        range(t, x0, z0, x1, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) ++cellStart_[z * width_ + x + 1];
    }
    for (size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
    cellTris_.resize(cellStart_.back());
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < tris_.size(); ++i) {
        int x0, z0, x1, z1;
        range(tris_[i], x0, z0, x1, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) cellTris_[fill[z * width_ + x]++] = static_cast<int>(i);
    }
}

Vec3 GroundHeights::Snap(const Vec3& p, float below, float over, float fallback) const {
    Vec3 out = p - Vec3(0, fallback, 0);
    if (tris_.empty()) return out;
    const int x = static_cast<int>(std::floor((p.x - origin_.x) / cell_));
    const int z = static_cast<int>(std::floor((p.z - origin_.y) / cell_));
    if (x < 0 || z < 0 || x >= width_ || z >= depth_) return out;
    constexpr float kEdge = 1e-5f;
    float best = -1e30f;
    const int cell = z * width_ + x;
    for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
        const Tri& t = tris_[cellTris_[k]];
        // Barycentric coordinates of p in the triangle seen from above.
        const float d = (t.b.z - t.c.z) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.z - t.c.z);
        if (std::abs(d) < 1e-12f) continue;
        const float u = ((t.b.z - t.c.z) * (p.x - t.c.x) + (t.c.x - t.b.x) * (p.z - t.c.z)) / d;
        const float v = ((t.c.z - t.a.z) * (p.x - t.c.x) + (t.a.x - t.c.x) * (p.z - t.c.z)) / d;
        if (u < -kEdge || v < -kEdge || u + v > 1 + kEdge) continue;
        const float h = u * t.a.y + v * t.b.y + (1 - u - v) * t.c.y;
        if (h <= p.y + over && h >= p.y - below && h > best) best = h;
    }
    if (best > -1e29f) out.y = best;
    return out;
}

}  // namespace vr
