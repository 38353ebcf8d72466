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

    // The agents of the last Update binned by cell (positions as they were before the move):
    // calls `visit(crowdIndex)` for every agent whose centre lies in a cell touching the square of
    // `range` metres around (x, z). Every agent is visited at most once.
    template <typename Visit>
    void ForEachNear(float x, float z, float range, Visit&& visit) const;

private:
    struct Item {
        float x, y, z;
        int cx, cz;
        int agent;  // index into active_
    };

    void CheckPaths(dtCrowd& crowd, dtNavMeshQuery& query, float dt);
    void RequestPaths(dtCrowd& crowd, dtNavMeshQuery& query);
    void OptimizeTopology(dtCrowd& crowd, dtNavMeshQuery& query, float dt);
    void BuildGrid();
    int Neighbours(int self, dtCrowdNeighbour* out) const;
    uint32_t Bucket(int cx, int cz) const {
        return (static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u) & bucketMask_;
    }
    int CellOf(float v) const;

    dtPathQueue paths_;
    dtObstacleAvoidanceQuery* avoidance_ = nullptr;
    dtCrowdAgent* base_ = nullptr;         // the crowd's agent array
    std::vector<dtCrowdAgent*> active_;    // this frame's active agents, in crowd order
    std::vector<Item> items_;              // active_ sorted by bucket
    std::vector<uint32_t> bucketStart_;    // items_ of bucket b: [bucketStart_[b], bucketStart_[b + 1])
    std::vector<uint32_t> bucketOf_;       // each active agent's bucket
    uint32_t bucketMask_ = 0;
    float cell_ = 1;                       // metres: the widest neighbour range of the frame
    std::vector<dtPolyRef> pathResult_;
};

template <typename Visit>
void HordeCrowd::ForEachNear(float x, float z, float range, Visit&& visit) const {
    if (items_.empty()) return;
    const int x0 = CellOf(x - range), x1 = CellOf(x + range);
    const int z0 = CellOf(z - range), z1 = CellOf(z + range);
    for (int cz = z0; cz <= z1; ++cz)
        for (int cx = x0; cx <= x1; ++cx) {
            const uint32_t b = Bucket(cx, cz);
            for (uint32_t k = bucketStart_[b], end = bucketStart_[b + 1]; k < end; ++k) {
                const Item& it = items_[k];
                if (it.cx == cx && it.cz == cz) visit(static_cast<int>(active_[it.agent] - base_));
            }
        }
}

}  // namespace vr
