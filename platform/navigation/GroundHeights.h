#pragma once
// Inside the navigation layer: the height of the walkable ground under a point, from the very
// triangles the navigation mesh was built from. Recast's polygons float about one cell height
// above the surface they stand for; agents put their feet on the ground through this instead.
//
// The walkable triangles (no steeper than the agents' slope) go into a grid of 2 m cells over
// the level; a look-up tests the few triangles of one cell: about 0.1 us, no allocation.

#include <vector>

#include "platform/base/Math.h"

namespace vr {

class GroundHeights {
public:
    // `maxSlope` in degrees. Replaces what was there.
    void Build(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, float maxSlope);
    void Clear();
    bool empty() const { return tris_.empty(); }

    // The highest walkable surface under `meshPoint` (a point on the navigation mesh) between
    // `below` metres under it and `over` metres over it; `meshPoint` lowered by `fallback` where
    // no such surface is found.
    Vec3 Snap(const Vec3& meshPoint, float below, float over, float fallback) const;

private:
    // A triangle as a look-up reads it: the terms of its barycentric coordinates seen from
    // above that do not depend on the point, worked out once.
    struct Tri {
        float cx, cz;                   // the third corner's x and z
        float bzcz, cxbx, czaz, axcx;   // b.z - c.z, c.x - b.x, c.z - a.z, a.x - c.x
        float d;                        // the determinant
        float ay, by, cy;               // the corners' heights
    };
    std::vector<Tri> tris_;
    std::vector<int> cellStart_;  // per cell, its first entry in cellTris_ (one more at the end)
    std::vector<int> cellTris_;
    Vec2 origin_{0};
    int width_ = 0, depth_ = 0;
    float cell_ = 2;
};

}  // namespace vr
