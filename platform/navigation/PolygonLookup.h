#pragma once
// Polygon references looked up the way dtNavMesh::getTileAndPolyByRef and
// dtNavMeshQuery::isValidPolyRef look them up (the same answers), without a call into Detour for
// each: the crowd step makes several for every agent every frame. Take it anew for each step
// (Set), as the mesh's tiles stay put within one.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

namespace vr {

class PolygonLookup {
public:
    // The tiles of `mesh` as they are now (no allocation once the mesh's tile count was seen).
    void Set(const dtNavMesh& mesh) {
        mesh_ = &mesh;
        tiles_.resize(static_cast<size_t>(mesh.getMaxTiles()));
        for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i] = mesh.getTile(static_cast<int>(i));
    }
    const dtNavMesh& mesh() const { return *mesh_; }

    // The tile and polygon of `ref`; false for a null, stale or foreign reference.
    bool Find(dtPolyRef ref, const dtMeshTile*& tile, const dtPoly*& poly) const {
        if (!ref) return false;
        unsigned int salt, it, ip;
        mesh_->decodePolyId(ref, salt, it, ip);
        if (it >= tiles_.size()) return false;
        const dtMeshTile* t = tiles_[it];
        if (t->salt != salt || !t->header || ip >= static_cast<unsigned int>(t->header->polyCount)) return false;
        tile = t;
        poly = &t->polys[ip];
        return true;
    }

    // `ref` is a polygon of the mesh that `filter` lets agents walk.
    bool Valid(dtPolyRef ref, const dtQueryFilter& filter) const {
        const dtMeshTile* tile;
        const dtPoly* poly;
        return Find(ref, tile, poly) && (poly->flags & filter.getIncludeFlags()) != 0 && (poly->flags & filter.getExcludeFlags()) == 0;
    }

    // `pt` lies inside the polygon seen from above: Detour's crossing test (dtPointInPolygon), with
    // the same arithmetic, on the tile's vertices where they are.
    static bool Inside(const dtMeshTile& tile, const dtPoly& poly, const float* pt) {
        bool inside = false;
        for (int i = 0, j = poly.vertCount - 1; i < poly.vertCount; j = i++) {
            const float* vi = &tile.verts[poly.verts[i] * 3];
            const float* vj = &tile.verts[poly.verts[j] * 3];
            if ((vi[2] > pt[2]) != (vj[2] > pt[2]) && pt[0] < (vj[0] - vi[0]) * (pt[2] - vi[2]) / (vj[2] - vi[2]) + vi[0])
                inside = !inside;
        }
        return inside;
    }

private:
    const dtNavMesh* mesh_ = nullptr;
    std::vector<const dtMeshTile*> tiles_;
};

}  // namespace vr
