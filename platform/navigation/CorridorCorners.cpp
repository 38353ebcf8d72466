#include "platform/navigation/CorridorCorners.h"

#include <DetourCommon.h>

namespace vr {

namespace {

struct Polygon {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
};

// A ground polygon of the mesh; false for a stale reference or an off-mesh link.
bool GroundPolygon(const PolygonLookup& polygons, dtPolyRef ref, Polygon& out) {
    return polygons.Find(ref, out.tile, out.poly) && out.poly->getType() == DT_POLYTYPE_GROUND;
}

// `pos` held to the polygon: itself when inside (the crossing test Detour's edge walk makes),
// else the nearest point of its boundary, by Detour.
bool ClampToPolygon(const dtNavMeshQuery& query, dtPolyRef ref, const Polygon& p, const float* pos, float* out) {
    if (PolygonLookup::Inside(*p.tile, *p.poly, pos)) {
        dtVcopy(out, pos);
        return true;
    }
    return dtStatusSucceed(query.closestPointOnPolyBoundary(ref, pos, out));
}

// The edge from ground polygon `a` into `to` (found into `b`), left and right as the path goes;
// false where Detour would clamp or fail (no link, a link across a tile's border, not ground).
bool Portal(const PolygonLookup& polygons, const Polygon& a, dtPolyRef to, Polygon& b, float* left, float* right) {
    if (!GroundPolygon(polygons, to, b)) return false;
    const dtLink* link = nullptr;
    for (unsigned int k = a.poly->firstLink; k != DT_NULL_LINK; k = a.tile->links[k].next)
        if (a.tile->links[k].ref == to) {
            link = &a.tile->links[k];
            break;
        }
    if (!link || link->side != 0xff) return false;
    const int v0 = a.poly->verts[link->edge];
    const int v1 = a.poly->verts[(link->edge + 1) % static_cast<int>(a.poly->vertCount)];
    dtVcopy(left, &a.tile->verts[v0 * 3]);
    dtVcopy(right, &a.tile->verts[v1 * 3]);
    return true;
}

// The corners found so far. A point on the last one replaces its flags and polygon; Add is true
// once the list is full or its end was added.
struct Corners {
    float* verts;
    unsigned char* flags;
    dtPolyRef* polys;
    int count;
    int max;

    bool Add(const float* p, unsigned char flag, dtPolyRef poly) {
        if (count > 0 && dtVequal(&verts[(count - 1) * 3], p)) {
            flags[count - 1] = flag;
            polys[count - 1] = poly;
            return false;
        }
        dtVcopy(&verts[count * 3], p);
        flags[count] = flag;
        polys[count] = poly;
        ++count;
        return count >= max || flag == DT_STRAIGHTPATH_END;
    }
};

// The string pulled from `start` to `end` through `path`'s portals (the funnel: the apex moves on
// to a side of the funnel once the other side crosses it). False where Detour would have had
// to clamp at a portal it could not find.
bool PullString(const PolygonLookup& polygons, const dtPolyRef* path, int count, const Polygon& first, const float* start, const float* end,
                Corners& out) {
    if (out.Add(start, DT_STRAIGHTPATH_START, path[0])) return true;
    if (count > 1) {
        float apex[3], funnelLeft[3], funnelRight[3];
        dtVcopy(apex, start);
        dtVcopy(funnelLeft, apex);
        dtVcopy(funnelRight, apex);
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        dtPolyRef leftPoly = path[0], rightPoly = path[0];
        // The apex moves on to a side of the funnel (a corner), and the funnel closes on it.
        auto moveApex = [&](const float* side, int sideIndex, dtPolyRef sidePoly) {
            dtVcopy(apex, side);
            apexIndex = sideIndex;
            const bool stop = out.Add(apex, sidePoly ? 0 : DT_STRAIGHTPATH_END, sidePoly);
            dtVcopy(funnelLeft, apex);
            dtVcopy(funnelRight, apex);
            leftIndex = rightIndex = apexIndex;
            return stop;
        };
        // The polygon the portals are walked from (path[at]); found again after the apex moved back.
        Polygon from = first, beyond;
        int at = 0;
        for (int i = 0; i < count; ++i) {
            float left[3], right[3];
            if (i + 1 < count) {
                if (at != i && !GroundPolygon(polygons, path[i], from)) return false;
                if (!Portal(polygons, from, path[i + 1], beyond, left, right)) return false;
                from = beyond;
                at = i + 1;
                // Standing on the first portal: on to the next.
                if (i == 0) {
                    float t;
                    if (dtDistancePtSegSqr2D(apex, left, right, t) < dtSqr(0.001f)) continue;
                }
            } else {
                dtVcopy(left, end);
                dtVcopy(right, end);
            }
            const dtPolyRef next = i + 1 < count ? path[i + 1] : 0;
            if (dtTriArea2D(apex, funnelRight, right) <= 0.0f) {
                if (dtVequal(apex, funnelRight) || dtTriArea2D(apex, funnelLeft, right) > 0.0f) {
                    dtVcopy(funnelRight, right);
                    rightPoly = next;
                    rightIndex = i;
                } else {
                    if (moveApex(funnelLeft, leftIndex, leftPoly)) return true;
                    i = apexIndex;
                    continue;
                }
            }
            if (dtTriArea2D(apex, funnelLeft, left) >= 0.0f) {
                if (dtVequal(apex, funnelLeft) || dtTriArea2D(apex, funnelRight, left) < 0.0f) {
                    dtVcopy(funnelLeft, left);
                    leftPoly = next;
                    leftIndex = i;
                } else {
                    if (moveApex(funnelRight, rightIndex, rightPoly)) return true;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }
    out.Add(end, DT_STRAIGHTPATH_END, 0);
    return true;
}

}  // namespace

int FindCorridorCorners(dtPathCorridor& corridor, dtNavMeshQuery& query, const PolygonLookup& polygons, const dtQueryFilter* filter,
                        float* verts, unsigned char* flags, dtPolyRef* polys, int maxCorners) {
    const float* pos = corridor.getPos();
    const float* target = corridor.getTarget();
    const dtPolyRef* path = corridor.getPath();
    const int count = corridor.getPathCount();
    Polygon first, last;
    float start[3], end[3];
    Corners corners{verts, flags, polys, 0, maxCorners};
    bool ours = count > 0 && maxCorners > 0 && dtVisfinite(pos) && dtVisfinite(target) && GroundPolygon(polygons, path[0], first);
    if (ours) {
        last = first;
        ours = (count == 1 || GroundPolygon(polygons, path[count - 1], last)) && ClampToPolygon(query, path[0], first, pos, start) &&
               ClampToPolygon(query, path[count - 1], last, target, end) && PullString(polygons, path, count, first, start, end, corners);
    }
    if (!ours)
        return corridor.findCorners(verts, flags, polys, maxCorners, &query, filter);
    // Corners the agent already stands on are dropped.
    int n = corners.count;
    while (n > 0 && !(dtVdist2DSqr(&verts[0], pos) > dtSqr(0.01f))) {
        --n;
        for (int i = 0; i < n; ++i) {
            flags[i] = flags[i + 1];
            polys[i] = polys[i + 1];
            dtVcopy(&verts[i * 3], &verts[(i + 1) * 3]);
        }
    }
    return n;
}

}  // namespace vr
