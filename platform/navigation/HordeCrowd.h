#pragma once
// The crowd step of a horde: moves the agents kept in a dtCrowd through the same stages as
// dtCrowd::update (path checks and replans, shortcuts, corners, steering with separation,
// velocity sampling, integration, the push-apart of colliding neighbours, moving along the
// mesh), but finds each agent's neighbours through a grid of its own, built once a frame.
//
// Detour's grid hands a neighbour query at most 32 candidates found through chains of cells,
// each checked against the ones found before; in a dense horde that search was the largest cost
// of the frame and the cap hid nearby agents. Here the agents are binned by cell with a counting
// sort into one flat array, and each agent gets exactly its DT_CROWDAGENT_MAX_NEIGHBOURS nearest
// within its collisionQueryRange.
//
// Only for meshes without off-mesh connections (NavMesh keeps those on dtCrowd::update). Paths
// are planned through a queue of its own: agents waiting on the other queue when the crowd
// changes hands must be sent back to request (RequeueWaiting). Nothing is allocated per frame
// once the buffers have grown to the crowd's size.

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathQueue.h>

#include <cstdint>
#include <vector>

#include "platform/navigation/CorridorMove.h"
#include "platform/navigation/HordeAvoidance.h"
#include "platform/navigation/PolygonLookup.h"

namespace vr {

class HordeCrowd {
public:
    HordeCrowd();
    ~HordeCrowd();
    HordeCrowd(const HordeCrowd&) = delete;
    HordeCrowd& operator=(const HordeCrowd&) = delete;

    // Sets up the path queue and the velocity sampler for `mesh`. False when Detour cannot.
    bool Init(dtNavMesh& mesh);
    bool ready() const { return avoidance_.ready(); }

    // One step of `dt` seconds for every active agent of `crowd`.
    void Update(dtCrowd& crowd, dtNavMeshQuery& query, float dt);

    // Agents waiting for a path from one crowd step's queue ask again (from the start) in the
    // other's: call when the crowd switches between this step and dtCrowd::update.
    static void RequeueWaiting(dtCrowd& crowd);

    // Every agent's walls looked up where they were only noted (see Walls): call before
    // dtCrowd::update steps the crowd after this step did.
    void Settle(dtCrowd& crowd, dtNavMeshQuery& query);
    // The crowd's agent at `crowdIndex` was added anew (dtCrowd::addAgent resets its walls).
    void Forget(int crowdIndex);

private:
    struct Item {
        float x, z, y, height;
        int crowdIndex;
        int active;  // index into active_
    };

    // An agent's walls (its dtLocalBoundary) are looked up again where dtCrowd would, after it
    // walked a quarter of its neighbour range or when the mesh changed under them; but only the
    // velocity sampling reads them, so for an agent that does not sample the look-up is only
    // noted (the polygon and the place it is made from), and made from there once the agent
    // samples or dtCrowd takes the crowd back: the very walls it would have had. Only on a mesh
    // of one tile, where a new tile is a new mesh (every reference into the old one goes stale).
    struct Walls {
        bool noted = false;
        dtPolyRef ref = 0;
        float pos[3] = {0, 0, 0};
        float range = 0;
        const dtQueryFilter* filter = nullptr;
        unsigned int salt = 0;  // the tile's, when noted
        const dtMeshHeader* header = nullptr;
    };
    // Looks up the walls `w` noted (or, on a tile that changed since, leaves them to be looked
    // up again where the agent stands).
    static void LookUpNoted(dtCrowdAgent& ag, Walls& w, const dtMeshTile* tile, dtNavMeshQuery& query);
    // The agent's walls are reset and nothing noted (a new path, a new polygon under it).
    void ResetWalls(dtCrowdAgent& ag);
    void UpdateWalls(dtCrowdAgent& ag, dtNavMeshQuery& query, const dtQueryFilter* filter, const dtMeshTile* tile);

    void CheckPaths(dtCrowd& crowd, dtNavMeshQuery& query, float dt);
    void RequestPaths(dtCrowd& crowd, dtNavMeshQuery& query);
    void OptimizeTopology(dtCrowd& crowd, dtNavMeshQuery& query, float dt);
    void BuildGrid();
    int Neighbours(int self, dtCrowdNeighbour* out) const;
    // The grid's column and row of a point, held to the grid.
    int Column(float x) const;
    int Row(float z) const;

    dtPathQueue paths_;
    HordeAvoidance avoidance_;
    PolygonLookup polygons_;  // this step's mesh
    CorridorMover mover_;
    dtCrowdAgent* base_ = nullptr;         // the crowd's agent array
    std::vector<dtCrowdAgent*> active_;    // this frame's active agents, in crowd order
    // The grid: cells of cell_ metres from (originX_, originZ_), columns_ by rows_ of them over
    // the agents' extent; the agents of cell k = row * columns_ + column are
    // items_[cellStart_[k]] to items_[cellStart_[k + 1] - 1], so a run of cells along a row is one
    // run of items.
    std::vector<Item> items_;
    std::vector<uint32_t> cellStart_;
    std::vector<uint32_t> cellOf_;  // each active agent's cell
    float originX_ = 0, originZ_ = 0, cell_ = 1, perCell_ = 1;
    int columns_ = 0, rows_ = 0;
    float lastColumn_ = 0, lastRow_ = 0;  // columns_ - 1 and rows_ - 1, as Column and Row compare them
    std::vector<dtPolyRef> pathResult_;
    std::vector<Walls> walls_;  // by crowd index
};

}  // namespace vr
