/*
 * Steps a corridor to a new point directly when that point lies inside the path's first polygon
 * and the polygon is flat, and through movePosition otherwise. LookOver tables the flat heights of
 * one tile. Move refreshes that table whenever the tile changes, then reads it.
 */
#include "platform/navigation/CorridorMove.h"

#include <DetourCommon.h>

#include <cmath>
#include <cstring>

#include "platform/base/Math.h"

namespace vr {

// A tile without a header gives an empty table, which Move's index check turns into a call to
// movePosition.
void CorridorMover::LookOver(const dtMeshTile& tile) {
    tile_ = &tile;
    header_ = tile.header;
    salt_ = tile.salt;
    const int polys = header_ ? header_->polyCount : 0;
    flatHeight_.assign(static_cast<size_t>(polys), NAN);
    for (int ip = 0; ip < polys; ++ip) {
        const dtPoly& poly = tile.polys[ip];
        const dtPolyDetail& detail = tile.detailMeshes[ip];
        if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount == 0 || detail.triCount == 0) continue;
        // One height, finite and not zero (a zero could come back with the other sign).
        const float y = tile.verts[poly.verts[0] * 3 + 1];
        if (!std::isfinite(y) || y == 0) continue;
        bool flat = true;
        for (int k = 0; k < poly.vertCount && flat; ++k) flat = SameBits(tile.verts[poly.verts[k] * 3 + 1], y);
        for (unsigned int k = 0; k < detail.vertCount && flat; ++k) flat = SameBits(tile.detailVerts[(detail.vertBase + k) * 3 + 1], y);
        if (flat) flatHeight_[static_cast<size_t>(ip)] = y;
    }
}

void CorridorMover::Move(dtPathCorridor& corridor, const float* to, dtNavMeshQuery& query, const PolygonLookup& polygons,
                         const dtQueryFilter* filter) {
    const dtPolyRef* path = corridor.getPath();
    const int count = corridor.getPathCount();
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (count <= 0 || count >= kLongestPath || !dtVisfinite(corridor.getPos()) || !dtVisfinite(to) || !polygons.Find(path[0], tile, poly)) {
        corridor.movePosition(to, &query, filter);
        return;
    }
    // A tile slot can be refilled with other data, so the pointer alone doesn't prove the table
    // current; header and salt are compared too.
    if (tile != tile_ || tile->header != header_ || tile->salt != salt_) LookOver(*tile);
    const size_t ip = static_cast<size_t>(poly - tile->polys);
    if (ip >= flatHeight_.size() || std::isnan(flatHeight_[ip]) || !PolygonLookup::Inside(*tile, *poly, to)) {
        corridor.movePosition(to, &query, filter);
        return;
    }
    // Within the first polygon: the path keeps its polygons from the last time it passes that one.
    int last = count - 1;
    while (path[last] != path[0]) --last;
    // For a path A B A C, last is 2 and kept is 2, leaving A C. Index 0 matches itself, so the
    // search ends there at the latest.
    const int kept = count - last;
    path_[0] = path[0];
    if (kept > 1) std::memcpy(path_ + 1, path + last + 1, sizeof(dtPolyRef) * static_cast<size_t>(kept - 1));
    float target[3], at[3];
    // Target and path are copied out first, since reset overwrites both in the corridor.
    dtVcopy(target, corridor.getTarget());
    dtVset(at, to[0], flatHeight_[ip], to[2]);
    corridor.reset(path_[0], at);
    corridor.setCorridor(target, path_, kept);
}

}  // namespace vr
