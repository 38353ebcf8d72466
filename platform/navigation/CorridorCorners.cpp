#include "platform/navigation/CorridorCorners.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <cstring>

namespace vr {

namespace {

struct Polygon {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
};

// A ground polygon of the mesh; false for a stale reference or an off-mesh link.
bool GroundPolygon(const dtNavMesh& mesh, dtPolyRef ref, Polygon& out) {
    return dtStatusSucceed(mesh.getTileAndPolyByRef(ref, &out.tile, &out.poly)) &&
           out.poly->getType() == DT_POLYTYPE_GROUND;
}

// `pos` held to the polygon: itself when inside (the crossing test Detour's edge walk makes, with
// the same arithmetic), else the nearest point of its boundary, by Detour.
bool ClampToPolygon(const dtNavMeshQuery& query, dtPolyRef ref, const Polygon& p, const float* pos, float* out) {
    const int count = p.poly->vertCount;
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const float* vi = &p.tile->verts[p.poly->verts[i] * 3];
        const float* vj = &p.tile->verts[p.poly->verts[j] * 3];
        if ((vi[2] > pos[2]) != (vj[2] > pos[2]) && pos[0] < (vj[0] - vi[0]) * (pos[2] - vi[2]) / (vj[2] - vi[2]) + vi[0])
            inside = !inside;
    }
    if (inside) {
        dtVcopy(out, pos);
        return true;
    }
    return dtStatusSucceed(query.closestPointOnPolyBoundary(ref, pos, out));
}

// The edge from one ground polygon into the next, left and right as the path goes; false where
// Detour would clamp or fail (no link, a link across a tile's border, not ground).
bool Portal(const dtNavMesh& mesh, dtPolyRef from, dtPolyRef to, float* left, float* right) {
    Polygon a, b;
    if (!GroundPolygon(mesh, from, a) || !GroundPolygon(mesh, to, b)) return false;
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
bool PullString(const dtNavMesh& mesh, const dtPolyRef* path, int count, const float* start, const float* end, Corners& out) {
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
        for (int i = 0; i < count; ++i) {
            float left[3], right[3];
            if (i + 1 < count) {
                if (!Portal(mesh, path[i], path[i + 1], left, right)) return false;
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

int FindCorridorCorners(dtPathCorridor& corridor, dtNavMeshQuery& query, const dtQueryFilter* filter, float* verts,
                        unsigned char* flags, dtPolyRef* polys, int maxCorners) {
    const float* pos = corridor.getPos();
    const float* target = corridor.getTarget();
    const dtPolyRef* path = corridor.getPath();
    const int count = corridor.getPathCount();
    const dtNavMesh* mesh = query.getAttachedNavMesh();
    Polygon first, last;
    float start[3], end[3];
    Corners corners{verts, flags, polys, 0, maxCorners};
    if (!mesh || count <= 0 || maxCorners <= 0 || !dtVisfinite(pos) || !dtVisfinite(target) ||
        !GroundPolygon(*mesh, path[0], first) || !GroundPolygon(*mesh, path[count - 1], last) ||
        !ClampToPolygon(query, path[0], first, pos, start) || !ClampToPolygon(query, path[count - 1], last, target, end) ||
        !PullString(*mesh, path, count, start, end, corners))
        return corridor.findCorners(verts, flags, polys, maxCorners, &query, filter);
    // Corners the agent already stands on are dropped.
    int n = corners.count;
    while (n > 0 && !(dtVdist2DSqr(&verts[0], pos) > dtSqr(0.01f))) {
        --n;
        if (n > 0) {
            std::memmove(flags, flags + 1, sizeof(unsigned char) * n);
            std::memmove(polys, polys + 1, sizeof(dtPolyRef) * n);
            std::memmove(verts, verts + 3, sizeof(float) * 3 * n);
        }
    }
    return n;
}

}  // namespace vr
