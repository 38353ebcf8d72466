#pragma once
// The corners an agent steers by: the string pulled through its corridor's polygons, from where
// it stands to its target, the very corners (points, flags, polygons, bit for bit) that
// dtPathCorridor::findCorners gives.
//
// Detour clamps both ends of the corridor to their polygons with a walk over every edge of each
// (a distance to each edge, for the nearest one) before it pulls the string; an agent nearly
// always stands inside its first polygon and its target inside the last, and a crossing test
// tells that at a fraction of the cost. Ends outside their polygon are clamped by Detour's own
// call, and a corridor through anything but ground polygons inside one tile (off-mesh links,
// portals on a tile's border, polygons gone stale) is handed to findCorners itself.

#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include "platform/navigation/PolygonLookup.h"

namespace vr {

// Up to `maxCorners` corners of `corridor` into `verts` (x, y, z each), `flags` (DT_STRAIGHTPATH_*)
// and `polys`; returns how many, as corridor.findCorners(verts, flags, polys, maxCorners, &query,
// filter) would. `polygons` is set to the query's mesh. Reads the mesh only; allocates nothing.
int FindCorridorCorners(dtPathCorridor& corridor, dtNavMeshQuery& query, const PolygonLookup& polygons, const dtQueryFilter* filter,
                        float* verts, unsigned char* flags, dtPolyRef* polys, int maxCorners);

}  // namespace vr
