// The corners a horde agent steers by are the very ones, to the bit, that Detour's corridor
// gives: on a mesh with walls, for agents walking their paths, standing on the corners and
// edges of their polygons, pushed against walls, and with room for one to four corners.

#include <gtest/gtest.h>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/navigation/CorridorCorners.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshFile.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// A 40 x 40 m floor with walls at angles and pillars, for paths that turn.
const char* kLevel = R"({"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
    {"name": "WallA", "position": [-6, 1, 2], "rotation": [0, 30, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 18]}}]},
    {"name": "WallB", "position": [6, 1, -3], "rotation": [0, -50, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 16]}}]},
    {"name": "Pillar1", "position": [0, 1, 8], "components": [{"type": "BoxCollider", "fields": {"size": [3, 2, 3]}}]},
    {"name": "Pillar2", "position": [12, 1, 10], "rotation": [0, 45, 0], "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
    {"name": "Pillar3", "position": [-13, 1, -11], "components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 1]}}]}]})";

// Sizes both the path array and the corridor, so findPath can't return more polygons than either
// has room for.
constexpr int kMaxPath = 256;

// Owns a Detour mesh and the query that searches it. The query keeps a pointer to the mesh, so it
// is freed first.
struct Mesh {
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    ~Mesh() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

::testing::AssertionResult SameCorners(dtPathCorridor& corridor, dtNavMeshQuery& query, const dtQueryFilter& filter, int maxCorners) {
    // Room for four corners of x, y and z; maxCorners must not be more than 4.
    float verts[4 * 3], expectedVerts[4 * 3];
    unsigned char flags[4], expectedFlags[4];
    dtPolyRef polys[4], expectedPolys[4];
    // Both searches read the same corridor in the same state, so any difference comes from the
    // search itself.
    const int n = FindCorridorCorners(corridor, query, &filter, verts, flags, polys, maxCorners);
    const int expected = corridor.findCorners(expectedVerts, expectedFlags, expectedPolys, maxCorners, &query, &filter);
    if (n != expected) return ::testing::AssertionFailure() << n << " corners against Detour's " << expected;
    // Only the first n entries are written, so only those are compared. Comparing bytes also tells
    // 0 from -0, which == would not.
    for (int i = 0; i < n; ++i)
        if (std::memcmp(&verts[i * 3], &expectedVerts[i * 3], sizeof(float) * 3) || flags[i] != expectedFlags[i] ||
            polys[i] != expectedPolys[i])
            return ::testing::AssertionFailure() << "corner " << i << " of " << n << ": (" << verts[i * 3] << ", " << verts[i * 3 + 2]
                                                 << ") flags " << int(flags[i]) << " against (" << expectedVerts[i * 3] << ", "
                                                 << expectedVerts[i * 3 + 2] << ") flags " << int(expectedFlags[i]);
    return ::testing::AssertionSuccess();
}

TEST(CorridorCorners, AreDetoursOwnWhereverTheAgentStands) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kLevel));
    // The level is baked and saved by the engine, then read back, so that Detour's own mesh and
    // query can be built on the same data.
    const std::filesystem::path file = t.dataDir() / "Level.navmesh";
    ASSERT_TRUE(NavMesh::Of(t.scene())->SaveBaked(file));
    unsigned char* data = nullptr;
    int size = 0;
    std::string why;
    ASSERT_TRUE(ReadNavMeshFile(file, 0, data, size, why)) << why;
    Mesh m;
    // With this flag the mesh takes over the buffer and frees it along with itself, so the test
    // must not free data.
    ASSERT_TRUE(dtStatusSucceed(m.mesh->init(data, size, DT_TILE_FREE_DATA)));
    ASSERT_TRUE(dtStatusSucceed(m.query->init(m.mesh, 2048)));
    dtQueryFilter filter;
    const float extents[3] = {2, 4, 2};

    // A fixed seed gives the same trips on each run, so a trip and step named in a failure can be
    // found again.
    std::mt19937 rng(7);
    // Stays half a metre inside the floor, whose edges are at 20 m.
    std::uniform_real_distribution<float> across(-19.5f, 19.5f);
    auto randomPoint = [&](float* p, dtPolyRef& ref) {
        const float want[3] = {across(rng), 0, across(rng)};
        // findNearestPoly also reports success when no polygon is in the box, leaving ref at 0, so
        // both are checked.
        return dtStatusSucceed(m.query->findNearestPoly(want, extents, &filter, &ref, p)) && ref;
    };
    dtPathCorridor corridor;
    ASSERT_TRUE(corridor.init(kMaxPath));
    int compared = 0, longPaths = 0;
    for (int trip = 0; trip < 200; ++trip) {
        float start[3], goal[3];
        dtPolyRef startRef = 0, goalRef = 0;
        if (!randomPoint(start, startRef) || !randomPoint(goal, goalRef)) continue;
        dtPolyRef path[kMaxPath];
        int count = 0;
        m.query->findPath(startRef, goalRef, start, goal, &filter, path, &count, kMaxPath);
        // A corridor needs at least one polygon.
        if (count == 0) continue;
        longPaths += count > 3;
        // setCorridor sets only the target and the polygons; reset is what puts the agent at the
        // start of this trip, so it comes first.
        corridor.reset(startRef, start);
        corridor.setCorridor(goal, path, count);
        // Walk the path: in short steps toward the next corner, onto the corner itself, and now
        // and then aside into a wall (held on the mesh's edge).
        for (int step = 0; step < 400 && corridor.getPathCount() > 0; ++step) {
            // Each step is compared with room for one, two, three and four corners, which adds 4
            // to compared.
            for (int maxCorners = 1; maxCorners <= 4; ++maxCorners, ++compared)
                ASSERT_TRUE(SameCorners(corridor, *m.query, filter, maxCorners)) << "trip " << trip << ", step " << step;
            float corners[4 * 3];
            unsigned char flags[4];
            dtPolyRef polys[4];
            const int n = corridor.findCorners(corners, flags, polys, 4, m.query, &filter);
            if (n == 0) break;
            const float* pos = corridor.getPos();
            float to[3];
            // Steps 3, 10, 17 and so on land exactly on the next corner. Where both patterns
            // match, as at step 38, this one wins.
            if (step % 7 == 3) {
                dtVcopy(to, corners);
            } else if (step % 11 == 5) {
                // The offset to the corner turned a quarter and tripled: a corner 2 m away along x
                // gives a target 6 m to the side along z. movePosition stops at the mesh's edge,
                // which leaves the agent against a wall.
                dtVset(to, pos[0] + (corners[2] - pos[2]) * 3, pos[1], pos[2] - (corners[0] - pos[0]) * 3);
            } else {
                float d[3];
                dtVsub(d, corners, pos);
                // Drops the height so that the step length is measured on the ground.
                d[1] = 0;
                const float len = dtVlen(d);
                // Already on the corner: there is no direction to walk in, and the division below
                // would be by almost zero.
                if (len < 1e-4f) break;
                // Moves 0.35 m, or just the distance left when that is shorter, so the agent
                // doesn't overshoot the corner.
                dtVmad(to, pos, d, std::min(0.35f, len) / len);
            }
            // Also updates the corridor's polygons to begin at the one the agent now stands on, so
            // the next step compares a changed path.
            corridor.movePosition(to, m.query, &filter);
            // corners and flags date from before the move; the trip ends once the first corner is
            // the goal and the agent is within 5 cm of it, height aside.
            if ((flags[0] & DT_STRAIGHTPATH_END) && dtVdist2D(corridor.getPos(), corners) < 0.05f) break;
        }
    }
    // Guards against passing with little compared, since trips can be skipped or end early: at 4
    // comparisons a step this asks for over 2000 steps.
    EXPECT_GT(compared, 8000) << longPaths;
    EXPECT_GT(longPaths, 5);  // paths that turn round the walls
}

}  // namespace
