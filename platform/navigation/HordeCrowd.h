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
#include <DetourObstacleAvoidance.h>
#include <DetourPathQueue.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vr {

class HordeCrowd {
public:
    HordeCrowd();
    ~HordeCrowd();
    HordeCrowd(const HordeCrowd&) = delete;
    HordeCrowd& operator=(const HordeCrowd&) = delete;

    // Sets up the path queue and the velocity sampler for `mesh`. False when Detour cannot.
    bool Init(dtNavMesh& mesh);
    bool ready() const { return avoidance_ != nullptr; }

    // One step of `dt` seconds for every active agent of `crowd`.
    void Update(dtCrowd& crowd, dtNavMeshQuery& query, float dt);

    // Agents waiting for a path from one crowd step's queue ask again (from the start) in the
    // other's: call when the crowd switches between this step and dtCrowd::update.
    static void RequeueWaiting(dtCrowd& crowd);

private:
    // Where an agent stands in the grid: the ground plan a query reads for every candidate...
    struct Spot {
        float x, z;
    };
    // ...and what it reads only for those within range.
    struct Item {
        float y, height;
        int crowdIndex;
        int active;  // index into active_
    };
    // An agent's position and radius by crowd index, side by side for the steps that read
    // their neighbours' (kept equal to the agents' own npos).
    struct Body {
        float pos[3];
        float radius;
    };

    void CheckPaths(dtCrowd& crowd, dtNavMeshQuery& query, float dt);
    void RequestPaths(dtCrowd& crowd, dtNavMeshQuery& query);
    void OptimizeTopology(dtCrowd& crowd, dtNavMeshQuery& query, float dt);
    void BuildGrid();
    int Neighbours(int self, dtCrowdNeighbour* out) const;
    int NeighboursInGridOrder(int self, dtCrowdNeighbour* out) const;
    bool RowRun(int row, float x, float z, float range, float last, uint32_t& begin, uint32_t& end) const;
    // Whether the agent binned as `it` is another than active_[self] and overlaps its height
    // (standing at height y, `height` tall).
    static bool Meets(const Item& it, int self, float y, float height) {
        return it.active != self && !(std::abs(y - it.y) >= (height + it.height) / 2.0f);
    }
    void DesiredVelocity(dtCrowdAgent& ag) const;
    // The grid's column and row of a point, held to the grid.
    int Column(float x) const;
    int Row(float z) const;

    dtPathQueue paths_;
    dtObstacleAvoidanceQuery* avoidance_ = nullptr;
    dtCrowdAgent* base_ = nullptr;         // the crowd's agent array
    std::vector<dtCrowdAgent*> active_;    // this frame's active agents, in crowd order
    std::vector<int> activeIndex_;         // and their crowd indices
    // The grid: cells of cell_ metres from (originX_, originZ_), columns_ by rows_ of them over
    // the agents' extent; the agents of cell k = row * columns_ + column are
    // spots_ and items_ [cellStart_[k]] to [cellStart_[k + 1] - 1], so a run of cells along a row
    // is one run of them.
    std::vector<Spot> spots_;
    std::vector<Item> items_;
    std::vector<Body> bodies_;
    std::vector<uint32_t> cellStart_;
    std::vector<uint32_t> cellOf_;  // each active agent's cell
    float originX_ = 0, originZ_ = 0, cell_ = 1, perCell_ = 1, slack_ = 0;
    int columns_ = 0, rows_ = 0;
    std::vector<dtPolyRef> pathResult_;
};

}  // namespace vr
