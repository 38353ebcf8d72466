#pragma once
// Moving an agent's corridor to where the crowd put it, as dtPathCorridor::movePosition does:
// the same position and path, to the bit.
//
// Nearly every step of a walking agent ends inside the polygon it started in. Detour's search
// along the surface then walks nothing (the step is taken as it is and the path keeps its
// polygons), and on a polygon that lies flat (its corners and detail points all at one height)
// the height it looks up through the detail triangles is that height. Such steps are made here;
// every other step (leaving the polygon, a sloped polygon, a stale reference) goes to
// movePosition.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <vector>

#include "platform/navigation/PolygonLookup.h"

namespace vr {

class CorridorMover {
public:
    // Paths of this many polygons or more (the crowd's corridors hold no more) go to movePosition.
    static constexpr int kLongestPath = 256;

    // Moves `corridor` toward `to`, as corridor.movePosition(to, &query, filter) would. The first
    // step onto a tile looks over its polygons once (an allocation when the tile is new).
    // `polygons` is set to the query's mesh.
    void Move(dtPathCorridor& corridor, const float* to, dtNavMeshQuery& query, const PolygonLookup& polygons, const dtQueryFilter* filter);

private:
    // The height of each polygon of `tile` that lies flat, NaN for the others.
    void LookOver(const dtMeshTile& tile);

    const dtMeshTile* tile_ = nullptr;
    const dtMeshHeader* header_ = nullptr;
    unsigned int salt_ = 0;
    std::vector<float> flatHeight_;
    dtPolyRef path_[kLongestPath];
};

}  // namespace vr
