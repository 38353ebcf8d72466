#include "platform/navigation/HordeCrowd.h"

#include <DetourCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/navigation/CorridorCorners.h"

namespace vr {

namespace {

// The crowd's rhythm, as dtCrowd keeps it: agents lose nothing when the crowd changes hands.
constexpr int kPathRequestsPerFrame = 8;       // long paths sent to the queue a frame
constexpr int kPathIterationsPerFrame = 100;   // the queue's search steps a frame
constexpr int kMaxPathResult = 256;            // polygons of a planned path
constexpr int kPathQueueNodes = 4096;
constexpr int kQuickSearchIterations = 20;     // the first search toward a new target
constexpr int kQuickPathPolygons = 32;
constexpr int kCheckLookAhead = 10;            // polygons of the path checked every frame
constexpr float kTargetReplanDelay = 1.0f;     // seconds before a path that falls short is planned again
constexpr float kTopologyOptimizeDelay = 0.5f; // seconds between a path's topology shortcuts
constexpr int kCollisionIterations = 4;
constexpr float kCollisionResolveFactor = 0.7f;
// Sampled obstacles per agent: its neighbours and the nearest mesh edges.
constexpr int kAvoidanceCircles = 6, kAvoidanceSegments = 8;
// Cells are never narrower than this (metres), so that a crowd of tiny agents keeps a sane grid.
constexpr float kNarrowestCell = 0.05f;
// The grid has at most this many cells an agent (or kFewestCells): cells widen for a crowd
// spread far apart, so that the grid stays small.
constexpr double kCellsPerAgent = 16, kFewestCells = 4096;

// Keeps `queue` (at most `max` long) ordered by `time`, longest first; an agent whose time equals
// the last one's goes after it, and is left out when the queue is full.
template <typename Time>
int QueueByLongestTime(dtCrowdAgent* agent, dtCrowdAgent** queue, int n, int max, Time time) {
    int slot = n;
    if (n > 0 && time(agent) <= time(queue[n - 1])) {
        if (n >= max) return n;
    } else if (n > 0) {
        int i = 0;
        while (i < n && time(agent) < time(queue[i])) ++i;
        const int moved = std::min(n - i, max - (i + 1));
        if (moved > 0) std::memmove(&queue[i + 1], &queue[i], sizeof(dtCrowdAgent*) * moved);
        slot = i;
    }
    queue[slot] = agent;
    return std::min(n + 1, max);
}

// Inserts a neighbour by its squared distance, keeping the `max` nearest: after those as near,
// when it is the farthest; else before them.
int AddNeighbour(int index, float distSqr, dtCrowdNeighbour* neis, int n, int max) {
    if (n > 0 && distSqr >= neis[n - 1].dist) {
        if (n >= max) return n;
        neis[n] = {index, distSqr};
        return n + 1;
    }
    int i = std::min(n, max - 1);
    for (; i > 0 && distSqr <= neis[i - 1].dist; --i) neis[i] = neis[i - 1];
    neis[i] = {index, distSqr};
    return std::min(n + 1, max);
}

// Toward the next corner, bent toward the one after it so that the agent cuts its turns.
void SmoothSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    const float* p0 = &ag.cornerVerts[0];
    const float* p1 = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
    float dir0[3], dir1[3];
    dtVsub(dir0, p0, ag.npos);
    dtVsub(dir1, p1, ag.npos);
    dir0[1] = 0;
    dir1[1] = 0;
    const float len0 = dtVlen(dir0);
    const float len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
    dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
    dir[1] = 0;
    dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
    dtVnormalize(dir);
}

void StraightSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    dtVsub(dir, &ag.cornerVerts[0], ag.npos);
    dir[1] = 0;
    dtVnormalize(dir);
}

// How far the path's end is, up to `range` (the agent slows within it).
float DistanceToGoal(const dtCrowdAgent& ag, float range) {
    if (!ag.ncorners) return range;
    if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
        return std::min(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]), range);
    return range;
}

// The velocity follows the wanted one no faster than the agent's acceleration allows.
void Integrate(dtCrowdAgent& ag, float dt) {
    const float maxDelta = ag.params.maxAcceleration * dt;
    float dv[3];
    dtVsub(dv, ag.nvel, ag.vel);
    const float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(ag.vel, ag.vel, dv);
    if (dtVlen(ag.vel) > 0.0001f)
        dtVmad(ag.npos, ag.npos, ag.vel, dt);
    else
        dtVset(ag.vel, 0, 0, 0);
}

// The first kCheckLookAhead polygons of the path are still on the mesh and walkable (as
// dtPathCorridor::isValid).
bool CorridorValid(const dtPathCorridor& corridor, const PolygonLookup& polygons, const dtQueryFilter& filter) {
    const int n = std::min(corridor.getPathCount(), kCheckLookAhead);
    for (int i = 0; i < n; ++i)
        if (!polygons.Valid(corridor.getPath()[i], filter)) return false;
    return true;
}

bool FollowsPath(const dtCrowdAgent& ag) {
    return ag.targetState != DT_CROWDAGENT_TARGET_NONE && ag.targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

// Asks for a new path to the same target, keeping the current one while it is planned.
void Replan(dtCrowdAgent& ag) {
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = true;
    ag.targetState = ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
}

}  // namespace

HordeCrowd::HordeCrowd() = default;

HordeCrowd::~HordeCrowd() = default;

bool HordeCrowd::Init(dtNavMesh& mesh) {
    if (!paths_.init(kMaxPathResult, kPathQueueNodes, &mesh) || !avoidance_.Init(kAvoidanceCircles, kAvoidanceSegments))
        return false;
    pathResult_.assign(kMaxPathResult, 0);
    return true;
}

void HordeCrowd::Forget(int crowdIndex) {
    if (crowdIndex >= 0 && static_cast<size_t>(crowdIndex) < walls_.size()) walls_[static_cast<size_t>(crowdIndex)].noted = false;
}

void HordeCrowd::ResetWalls(dtCrowdAgent& ag) {
    ag.boundary.reset();
    Forget(static_cast<int>(&ag - base_));
}

void HordeCrowd::LookUpNoted(dtCrowdAgent& ag, Walls& w, const dtMeshTile* tile, dtNavMeshQuery& query) {
    if (tile && tile->salt == w.salt && tile->header == w.header)
        ag.boundary.update(w.ref, w.pos, w.range, &query, w.filter);
    else
        ag.boundary.reset();  // they would have gone stale: looked up where the agent is next time
    w.noted = false;
}

void HordeCrowd::Settle(dtCrowd& crowd, dtNavMeshQuery& query) {
    const dtNavMesh* mesh = query.getAttachedNavMesh();
    const dtMeshTile* tile = mesh && mesh->getMaxTiles() == 1 ? mesh->getTile(0) : nullptr;
    for (size_t i = 0; i < walls_.size() && static_cast<int>(i) < crowd.getAgentCount(); ++i)
        if (walls_[i].noted) LookUpNoted(*crowd.getEditableAgent(static_cast<int>(i)), walls_[i], tile, query);
}

// The walls, looked up (or noted) when the agent walked a quarter of its neighbour range from
// where they were, or they went stale.
void HordeCrowd::UpdateWalls(dtCrowdAgent& ag, dtNavMeshQuery& query, const dtQueryFilter* filter, const dtMeshTile* tile) {
    Walls& w = walls_[static_cast<size_t>(&ag - base_)];
    const bool samples = (ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) != 0;
    const float updateThr = ag.params.collisionQueryRange * 0.25f;
    // Noted walls stay good while the tile they were noted on is there: every polygon found
    // from the one the agent stood on was on it, and polygon flags never change.
    const float* center = w.noted ? w.pos : ag.boundary.getCenter();
    const bool valid = w.noted ? tile && tile->salt == w.salt && tile->header == w.header : ag.boundary.isValid(&query, filter);
    if (dtVdist2DSqr(ag.npos, center) > dtSqr(updateThr) || !valid) {
        const dtPolyRef ref = ag.corridor.getFirstPoly();
        if (!samples && tile && ref && dtVisfinite(ag.npos)) {
            w.noted = true;
            w.ref = ref;
            dtVcopy(w.pos, ag.npos);
            w.range = ag.params.collisionQueryRange;
            w.filter = filter;
            w.salt = tile->salt;
            w.header = tile->header;
        } else {
            ag.boundary.update(ref, ag.npos, ag.params.collisionQueryRange, &query, filter);
            w.noted = false;
        }
    }
    if (samples && w.noted) LookUpNoted(ag, w, tile, query);
}

void HordeCrowd::RequeueWaiting(dtCrowd& crowd) {
    for (int i = 0; i < crowd.getAgentCount(); ++i) {
        dtCrowdAgent* ag = crowd.getEditableAgent(i);
        if (!ag || !ag->active) continue;
        if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) {
            const bool replan = ag->targetReplan;
            Replan(*ag);
            ag->targetReplan = replan;
        }
    }
}

int HordeCrowd::Column(float x) const {
    const float f = (x - originX_) * perCell_;
    return f > 0 ? (f < lastColumn_ ? static_cast<int>(f) : columns_ - 1) : 0;
}

int HordeCrowd::Row(float z) const {
    const float f = (z - originZ_) * perCell_;
    return f > 0 ? (f < lastRow_ ? static_cast<int>(f) : rows_ - 1) : 0;
}

// A path that went invalid under the agent, a lost target, or one that falls short is planned again.
void HordeCrowd::CheckPaths(dtCrowd& crowd, dtNavMeshQuery& query, float dt) {
    const float* halfExtents = crowd.getQueryHalfExtents();
    for (dtCrowdAgent* agp : active_) {
        dtCrowdAgent& ag = *agp;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        const dtQueryFilter* filter = crowd.getFilter(ag.params.queryFilterType);
        ag.targetReplanTime += dt;
        bool replan = false;
        dtPolyRef agentRef = ag.corridor.getFirstPoly();
        float agentPos[3];
        dtVcopy(agentPos, ag.npos);
        if (!polygons_.Valid(agentRef, *filter)) {
            // The ground went from under it: onto the nearest polygon, or off the mesh.
            float nearest[3];
            dtVcopy(nearest, agentPos);
            agentRef = 0;
            query.findNearestPoly(ag.npos, halfExtents, filter, &agentRef, nearest);
            dtVcopy(agentPos, nearest);
            if (!agentRef) {
                ag.corridor.reset(0, agentPos);
                ag.partial = false;
                ResetWalls(ag);
                ag.state = DT_CROWDAGENT_STATE_INVALID;
                continue;
            }
            ag.corridor.fixPathStart(agentRef, agentPos);
            ResetWalls(ag);
            dtVcopy(ag.npos, agentPos);
            replan = true;
        }
        if (!FollowsPath(ag)) continue;
        if (ag.targetState != DT_CROWDAGENT_TARGET_FAILED) {
            if (!polygons_.Valid(ag.targetRef, *filter)) {
                float nearest[3];
                dtVcopy(nearest, ag.targetPos);
                ag.targetRef = 0;
                query.findNearestPoly(ag.targetPos, halfExtents, filter, &ag.targetRef, nearest);
                dtVcopy(ag.targetPos, nearest);
                replan = true;
            }
            if (!ag.targetRef) {
                ag.corridor.reset(agentRef, agentPos);
                ag.partial = false;
                ag.targetState = DT_CROWDAGENT_TARGET_NONE;
            }
        }
        if (!CorridorValid(ag.corridor, polygons_, *filter)) replan = true;
        if (ag.targetState == DT_CROWDAGENT_TARGET_VALID && ag.targetReplanTime > kTargetReplanDelay &&
            ag.corridor.getPathCount() < kCheckLookAhead && ag.corridor.getLastPoly() != ag.targetRef)
            replan = true;
        if (replan && ag.targetState != DT_CROWDAGENT_TARGET_NONE) Replan(ag);
    }
}

// New targets get a quick search toward them; paths that need more go to the queue, the agents
// that waited longest first.
void HordeCrowd::RequestPaths(dtCrowd& crowd, dtNavMeshQuery& query) {
    dtCrowdAgent* queue[kPathRequestsPerFrame];
    int queued = 0;
    for (dtCrowdAgent* agp : active_) {
        dtCrowdAgent& ag = *agp;
        if (ag.state == DT_CROWDAGENT_STATE_INVALID || !FollowsPath(ag)) continue;
        if (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING) {
            const dtQueryFilter* filter = crowd.getFilter(ag.params.queryFilterType);
            const dtPolyRef* path = ag.corridor.getPath();
            const int npath = ag.corridor.getPathCount();
            float reqPos[3];
            dtPolyRef reqPath[kQuickPathPolygons];
            int reqCount = 0;
            query.initSlicedFindPath(path[0], ag.targetRef, ag.npos, ag.targetPos, filter);
            query.updateSlicedFindPath(kQuickSearchIterations, nullptr);
            dtStatus status = ag.targetReplan ? query.finalizeSlicedFindPathPartial(path, npath, reqPath, &reqCount, kQuickPathPolygons)
                                              : query.finalizeSlicedFindPath(reqPath, &reqCount, kQuickPathPolygons);
            if (!dtStatusFailed(status) && reqCount > 0) {
                if (reqPath[reqCount - 1] != ag.targetRef) {
                    // Partial: aim at the point of its last polygon nearest the target.
                    status = query.closestPointOnPoly(reqPath[reqCount - 1], ag.targetPos, reqPos, nullptr);
                    if (dtStatusFailed(status)) reqCount = 0;
                } else {
                    dtVcopy(reqPos, ag.targetPos);
                }
            } else {
                reqCount = 0;
            }
            if (!reqCount) {
                dtVcopy(reqPos, ag.npos);
                reqPath[0] = path[0];
                reqCount = 1;
            }
            ag.corridor.setCorridor(reqPos, reqPath, reqCount);
            ResetWalls(ag);
            ag.partial = false;
            if (reqPath[reqCount - 1] == ag.targetRef) {
                ag.targetState = DT_CROWDAGENT_TARGET_VALID;
                ag.targetReplanTime = 0;
            } else {
                ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
            }
        }
        if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
            queued = QueueByLongestTime(&ag, queue, queued, kPathRequestsPerFrame, [](const dtCrowdAgent* a) { return a->targetReplanTime; });
    }
    for (int i = 0; i < queued; ++i) {
        dtCrowdAgent& ag = *queue[i];
        ag.targetPathqRef = paths_.request(ag.corridor.getLastPoly(), ag.targetRef, ag.corridor.getTarget(), ag.targetPos,
                                           crowd.getFilter(ag.params.queryFilterType));
        if (ag.targetPathqRef != DT_PATHQ_INVALID) ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    }

    paths_.update(kPathIterationsPerFrame);

    for (dtCrowdAgent* agp : active_) {
        dtCrowdAgent& ag = *agp;
        if (ag.targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) continue;
        dtStatus status = paths_.getRequestStatus(ag.targetPathqRef);
        if (dtStatusFailed(status)) {
            ag.targetPathqRef = DT_PATHQ_INVALID;
            ag.targetState = ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
            ag.targetReplanTime = 0;
            continue;
        }
        if (!dtStatusSucceed(status)) continue;
        const dtPolyRef* path = ag.corridor.getPath();
        const int npath = ag.corridor.getPathCount();
        float targetPos[3];
        dtVcopy(targetPos, ag.targetPos);
        dtPolyRef* res = pathResult_.data();
        int nres = 0;
        status = paths_.getPathResult(ag.targetPathqRef, res, &nres, kMaxPathResult);
        bool valid = !dtStatusFailed(status) && nres > 0;
        ag.partial = dtStatusDetail(status, DT_PARTIAL_RESULT);
        // The path was asked for from the end of the corridor the agent had then; it walked on
        // meanwhile, so the corridor so far goes in front of the new part.
        if (valid && path[npath - 1] != res[0]) valid = false;
        if (valid) {
            if (npath > 1) {
                if ((npath - 1) + nres > kMaxPathResult) nres = kMaxPathResult - (npath - 1);
                std::memmove(res + npath - 1, res, sizeof(dtPolyRef) * nres);
                std::memcpy(res, path, sizeof(dtPolyRef) * (npath - 1));
                nres += npath - 1;
                // Drop the back-and-forth where the two parts meet.
                for (int j = 0; j < nres; ++j)
                    if (j - 1 >= 0 && j + 1 < nres && res[j - 1] == res[j + 1]) {
                        std::memmove(res + (j - 1), res + (j + 1), sizeof(dtPolyRef) * (nres - (j + 1)));
                        nres -= 2;
                        j -= 2;
                    }
            }
            if (res[nres - 1] != ag.targetRef) {
                float nearest[3];
                if (dtStatusSucceed(query.closestPointOnPoly(res[nres - 1], targetPos, nearest, nullptr)))
                    dtVcopy(targetPos, nearest);
                else
                    valid = false;
            }
        }
        if (valid) {
            ag.corridor.setCorridor(targetPos, res, nres);
            ResetWalls(ag);
            ag.targetState = DT_CROWDAGENT_TARGET_VALID;
        } else {
            ag.targetState = DT_CROWDAGENT_TARGET_FAILED;
        }
        ag.targetReplanTime = 0;
    }
}

// One path a frame (the one left longest; the first of equals) looks for a better way through
// the polygons ahead.
void HordeCrowd::OptimizeTopology(dtCrowd& crowd, dtNavMeshQuery& query, float dt) {
    dtCrowdAgent* longest = nullptr;
    for (dtCrowdAgent* agp : active_) {
        dtCrowdAgent& ag = *agp;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || !FollowsPath(ag) || !(ag.params.updateFlags & DT_CROWD_OPTIMIZE_TOPO)) continue;
        ag.topologyOptTime += dt;
        if (ag.topologyOptTime >= kTopologyOptimizeDelay && (!longest || ag.topologyOptTime > longest->topologyOptTime)) longest = &ag;
    }
    if (!longest) return;
    longest->corridor.optimizePathTopology(&query, crowd.getFilter(longest->params.queryFilterType));
    longest->topologyOptTime = 0;
}

// Bins the active agents by the cell of their centre: a count per cell, the running sum, then
// every agent in its place (in crowd order within a cell). Cells are half the widest neighbour
// range, so that a query reads at most five runs of cells, each cut to the range's circle.
void HordeCrowd::BuildGrid() {
    const size_t n = active_.size();
    items_.resize(n);
    cellOf_.resize(n);
    float widest = kNarrowestCell;
    float minX = HUGE_VALF, maxX = -HUGE_VALF, minZ = HUGE_VALF, maxZ = -HUGE_VALF;
    for (const dtCrowdAgent* ag : active_) {
        widest = std::max(widest, ag->params.collisionQueryRange);
        minX = std::min(minX, ag->npos[0]);
        maxX = std::max(maxX, ag->npos[0]);
        minZ = std::min(minZ, ag->npos[2]);
        maxZ = std::max(maxZ, ag->npos[2]);
    }
    if (n == 0 || !(minX <= maxX) || !(minZ <= maxZ)) minX = maxX = minZ = maxZ = 0;
    float cell = widest * 0.5f;
    const double most = std::max(kCellsPerAgent * static_cast<double>(n), kFewestCells);
    auto cellsAcross = [](float extent, float width) {
        const double across = std::floor(static_cast<double>(extent) / width) + 1;
        return across >= 1 ? across : 1.0;  // one cell for an extent beyond measure
    };
    while (cellsAcross(maxX - minX, cell) * cellsAcross(maxZ - minZ, cell) > most && std::isfinite(cell)) cell *= 2;
    cell_ = cell;
    perCell_ = std::isfinite(cell) ? 1.0f / cell : 0.0f;
    originX_ = minX;
    originZ_ = minZ;
    columns_ = static_cast<int>(std::clamp(cellsAcross(maxX - minX, cell), 1.0, most));
    rows_ = static_cast<int>(std::clamp(cellsAcross(maxZ - minZ, cell), 1.0, most));
    lastColumn_ = static_cast<float>(columns_ - 1);
    lastRow_ = static_cast<float>(rows_ - 1);
    const size_t cells = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
    // Room for the most cells this crowd can have, so that a horde spreading out allocates nothing.
    if (cellStart_.capacity() < static_cast<size_t>(most) + 2) cellStart_.reserve(static_cast<size_t>(most) + 2);
    cellStart_.assign(cells + 2, 0);
    for (size_t i = 0; i < n; ++i) {
        const float* p = active_[i]->npos;
        cellOf_[i] = static_cast<uint32_t>(Row(p[2]) * columns_ + Column(p[0]));
        ++cellStart_[cellOf_[i] + 2];
    }
    // Now cellStart_[k + 1] is where cell k begins; each agent goes there in crowd order, moving
    // it on, so that it ends where cell k + 1 begins.
    for (size_t k = 0; k < cells; ++k) cellStart_[k + 2] += cellStart_[k + 1];
    for (size_t i = 0; i < n; ++i) {
        const dtCrowdAgent& ag = *active_[i];
        items_[cellStart_[cellOf_[i] + 1]++] = {ag.npos[0], ag.npos[2], ag.npos[1], ag.params.height, static_cast<int>(&ag - base_),
                                                 static_cast<int>(i)};
    }
}

// The nearest DT_CROWDAGENT_MAX_NEIGHBOURS agents within the agent's collisionQueryRange that
// overlap it in height, as crowd indices. One test passes over an agent beyond the range or,
// once the list is full, one no nearer than its farthest (AddNeighbour would leave it out).
int HordeCrowd::Neighbours(int self, dtCrowdNeighbour* out) const {
    constexpr int kMost = DT_CROWDAGENT_MAX_NEIGHBOURS;
    const dtCrowdAgent& ag = *active_[self];
    const float range = ag.params.collisionQueryRange;
    const float rangeSqr = range * range;
    const float x = ag.npos[0], y = ag.npos[1], z = ag.npos[2], height = ag.params.height;
    // A squared distance at or past `beyond` is beyond the range: the next float up from the
    // range's square (a NaN for a range beyond measure, as no distance is beyond that).
    const float beyond = rangeSqr < HUGE_VALF ? std::bit_cast<float>(std::bit_cast<uint32_t>(rangeSqr) + 1)
                                              : std::numeric_limits<float>::quiet_NaN();
    float passOver = beyond;  // then the full list's farthest, while that is a number
    int n = 0;
    for (int row = Row(z - range), lastRow = Row(z + range); row <= lastRow; ++row) {
        // Only the cells of the row that the circle of the range reaches.
        const float low = originZ_ + static_cast<float>(row) * cell_, high = low + cell_;
        const float across = z < low ? low - z : z > high ? z - high : 0.0f;
        if (across > range) continue;
        const float half = std::sqrt(rangeSqr - across * across);
        const uint32_t* rowStart = &cellStart_[static_cast<size_t>(row) * static_cast<size_t>(columns_)];
        for (uint32_t k = rowStart[Column(x - half)], end = rowStart[Column(x + half) + 1]; k < end; ++k) {
            const Item& it = items_[k];
            const float dx = x - it.x, dz = z - it.z;
            const float distSqr = dx * dx + dz * dz;
            if (distSqr >= passOver || it.active == self) continue;
            if (std::abs(y - it.y) >= (height + it.height) / 2.0f) continue;
            n = AddNeighbour(it.crowdIndex, distSqr, out, n, kMost);
            if (n == kMost) passOver = std::isnan(out[kMost - 1].dist) ? beyond : out[kMost - 1].dist;
        }
    }
    return n;
}

void HordeCrowd::Update(dtCrowd& crowd, dtNavMeshQuery& query, float dt) {
    if (!ready() || crowd.getAgentCount() == 0) return;
    base_ = crowd.getEditableAgent(0);
    active_.clear();
    for (int i = 0; i < crowd.getAgentCount(); ++i)
        if (base_[i].active) active_.push_back(&base_[i]);
    const int n = static_cast<int>(active_.size());
    polygons_.Set(*query.getAttachedNavMesh());
    if (walls_.size() != static_cast<size_t>(crowd.getAgentCount())) walls_.resize(static_cast<size_t>(crowd.getAgentCount()));

    CheckPaths(crowd, query, dt);
    RequestPaths(crowd, query);
    OptimizeTopology(crowd, query, dt);

    // Nearby mesh edges (UpdateWalls) and the nearest agents.
    BuildGrid();
    const dtNavMesh& mesh = *query.getAttachedNavMesh();
    const dtMeshTile* tile = mesh.getMaxTiles() == 1 ? mesh.getTile(0) : nullptr;
    for (int i = 0; i < n; ++i) {
        dtCrowdAgent& ag = *active_[i];
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        UpdateWalls(ag, query, crowd.getFilter(ag.params.queryFilterType), tile);
        ag.nneis = Neighbours(i, ag.neis);
    }

    // The corners to steer by (Detour's own, found faster: CorridorCorners.h), and a shortcut to the
    // one after the next where it can be seen.
    for (dtCrowdAgent* agp : active_) {
        dtCrowdAgent& ag = *agp;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || !FollowsPath(ag)) continue;
        const dtQueryFilter* filter = crowd.getFilter(ag.params.queryFilterType);
        ag.ncorners = FindCorridorCorners(ag.corridor, query, polygons_, filter, ag.cornerVerts, ag.cornerFlags, ag.cornerPolys,
                                          DT_CROWDAGENT_MAX_CORNERS);
        if ((ag.params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag.ncorners > 0) {
            const float* target = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
            ag.corridor.optimizePathVisibility(target, ag.params.pathOptimizationRange, &query, filter);
        }
    }

    // The wanted velocity: along the path, slowing within two radii of its end, and away from
    // neighbours too close.
    for (dtCrowdAgent* agp : active_) {
        dtCrowdAgent& ag = *agp;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || ag.targetState == DT_CROWDAGENT_TARGET_NONE) continue;
        float dvel[3] = {0, 0, 0};
        if (ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY) {
            dtVcopy(dvel, ag.targetPos);
            ag.desiredSpeed = dtVlen(ag.targetPos);
        } else {
            if (ag.params.updateFlags & DT_CROWD_ANTICIPATE_TURNS)
                SmoothSteerDirection(ag, dvel);
            else
                StraightSteerDirection(ag, dvel);
            const float slowDownRadius = ag.params.radius * 2;
            const float speedScale = DistanceToGoal(ag, slowDownRadius) / slowDownRadius;
            ag.desiredSpeed = ag.params.maxSpeed;
            dtVscale(dvel, dvel, ag.desiredSpeed * speedScale);
        }
        if (ag.params.updateFlags & DT_CROWD_SEPARATION) {
            const float separationDist = ag.params.collisionQueryRange;
            const float invSeparationDist = 1.0f / separationDist;
            float w = 0;
            float disp[3] = {0, 0, 0};
            for (int j = 0; j < ag.nneis; ++j) {
                const dtCrowdAgent& nei = base_[ag.neis[j].idx];
                float diff[3];
                dtVsub(diff, ag.npos, nei.npos);
                diff[1] = 0;
                const float distSqr = dtVlenSqr(diff);
                if (distSqr < 0.00001f || distSqr > dtSqr(separationDist)) continue;
                const float dist = std::sqrt(distSqr);
                const float weight = ag.params.separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
                dtVmad(disp, disp, diff, weight / dist);
                w += 1.0f;
            }
            if (w > 0.0001f) {
                dtVmad(dvel, dvel, disp, 1.0f / w);
                const float speedSqr = dtVlenSqr(dvel);
                const float desiredSqr = dtSqr(ag.desiredSpeed);
                if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
            }
        }
        dtVcopy(ag.dvel, dvel);
    }

    // Velocity sampling against the neighbours and the mesh edges it faces, for the agents that
    // avoid; the others take the wanted velocity as it is.
    for (dtCrowdAgent* agp : active_) {
        dtCrowdAgent& ag = *agp;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        if (!(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE)) {
            dtVcopy(ag.nvel, ag.dvel);
            continue;
        }
        avoidance_.Reset();
        for (int j = 0; j < ag.nneis; ++j) {
            const dtCrowdAgent& nei = base_[ag.neis[j].idx];
            avoidance_.AddCircle(nei.npos, nei.params.radius, nei.vel, nei.dvel);
        }
        for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
            const float* s = ag.boundary.getSegment(j);
            if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue;
            avoidance_.AddSegment(s, s + 3);
        }
        avoidance_.Sample(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel,
                          *crowd.getObstacleAvoidanceParams(ag.params.obstacleAvoidanceType));
    }

    for (dtCrowdAgent* agp : active_)
        if (agp->state == DT_CROWDAGENT_STATE_WALKING) Integrate(*agp, dt);

    // Neighbours that overlap push each other apart, half the overlap each (damped), averaged
    // over the overlapping ones; agents on one spot part sideways of the way they want to go.
    for (int iter = 0; iter < kCollisionIterations; ++iter) {
        for (dtCrowdAgent* agp : active_) {
            dtCrowdAgent& ag = *agp;
            if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
            const int idx0 = static_cast<int>(&ag - base_);
            dtVset(ag.disp, 0, 0, 0);
            float w = 0;
            for (int j = 0; j < ag.nneis; ++j) {
                const dtCrowdAgent& nei = base_[ag.neis[j].idx];
                const int idx1 = ag.neis[j].idx;
                float diff[3];
                dtVsub(diff, ag.npos, nei.npos);
                diff[1] = 0;
                float dist = dtVlenSqr(diff);
                if (dist > dtSqr(ag.params.radius + nei.params.radius)) continue;
                dist = std::sqrt(dist);
                float pen = (ag.params.radius + nei.params.radius) - dist;
                if (dist < 0.0001f) {
                    if (idx0 > idx1)
                        dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
                    else
                        dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
                    pen = 0.01f;
                } else {
                    pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
                }
                dtVmad(ag.disp, ag.disp, diff, pen);
                w += 1.0f;
            }
            if (w > 0.0001f) dtVscale(ag.disp, ag.disp, 1.0f / w);
        }
        for (dtCrowdAgent* agp : active_)
            if (agp->state == DT_CROWDAGENT_STATE_WALKING) dtVadd(agp->npos, agp->npos, agp->disp);
    }

    // Along the mesh to where it got; an agent with no path keeps only the polygon it stands on.
    for (dtCrowdAgent* agp : active_) {
        dtCrowdAgent& ag = *agp;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        mover_.Move(ag.corridor, ag.npos, query, polygons_, crowd.getFilter(ag.params.queryFilterType));
        dtVcopy(ag.npos, ag.corridor.getPos());
        if (!FollowsPath(ag)) {
            ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
            ag.partial = false;
        }
    }
}

}  // namespace vr
