// A horde agent's corridor steps as Detour's: the corners it steers by and the moves along the
// mesh give the very same points, flags and polygons, to the bit, on a mesh with walls, a ramp
// and a raised floor, for agents walking their paths, standing on the corners and edges of their
// polygons and pushed against walls.

#include <gtest/gtest.h>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <random>

#include "platform/navigation/CorridorCorners.h"
#include "platform/navigation/CorridorMove.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshFile.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// A 40 x 40 m floor with walls at angles and pillars, for paths that turn, a ramp (polygons that
// slope) and a raised floor.
const char* kLevel = R"({"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
    {"name": "WallA", "position": [-6, 1, 2], "rotation": [0, 30, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 18]}}]},
    {"name": "WallB", "position": [6, 1, -3], "rotation": [0, -50, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 16]}}]},
    {"name": "Pillar1", "position": [0, 1, 8], "components": [{"type": "BoxCollider", "fields": {"size": [3, 2, 3]}}]},
    {"name": "Pillar2", "position": [12, 1, 10], "rotation": [0, 45, 0], "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
    {"name": "Pillar3", "position": [-13, 1, -11], "components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 1]}}]},
    {"name": "Ramp", "position": [14, 0.2, -14], "rotation": [8, 0, 0], "components": [{"type": "BoxCollider", "fields": {"size": [6, 1, 8]}}]},
    {"name": "Stage", "position": [-14, 0.1, 14], "components": [{"type": "BoxCollider", "fields": {"size": [6, 0.6, 6]}}]}]})";

// Sizes both the path buffer in Walk and the corridors the tests init, so any path findPath can
// return there fits the corridor that copies it.
constexpr int kMaxPath = 256;

// Owns both Detour objects, so it goes by reference: a copy would free them a second time. The
// query keeps a pointer to the mesh and is therefore freed first.
struct Mesh {
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    ~Mesh() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

// The level's mesh as the game builds it, in a mesh and query of the test's own.
void LoadMesh(Mesh& m) {
    // The engine and its scene end with this function. The mesh outlives them because it is read
    // back from the saved file rather than borrowed from the scene.
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kLevel));
    const std::filesystem::path file = t.dataDir() / "Level.navmesh";
    ASSERT_TRUE(NavMesh::Of(t.scene())->SaveBaked(file));
    unsigned char* data = nullptr;
    int size = 0;
    std::string why;
    ASSERT_TRUE(ReadNavMeshFile(file, 0, data, size, why)) << why;
    // With DT_TILE_FREE_DATA a successful init hands the buffer to the mesh, which frees it along
    // with the tile, so nothing here may free or reuse it.
    ASSERT_TRUE(dtStatusSucceed(m.mesh->init(data, size, DT_TILE_FREE_DATA)));
    ASSERT_TRUE(dtStatusSucceed(m.query->init(m.mesh, 2048)));
}

::testing::AssertionResult SameCorners(dtPathCorridor& corridor, dtNavMeshQuery& query, const PolygonLookup& polygons,
                                       const dtQueryFilter& filter) {
    // Each limit is a case of its own, since the straight path is cut off when the buffer fills.
    // Detour's path begins with the agent's own position, which findCorners then drops, so a limit
    // of 1 normally leaves no corner and 4 leaves at most three.
    for (int maxCorners = 1; maxCorners <= 4; ++maxCorners) {
        float verts[4 * 3], expectedVerts[4 * 3];
        unsigned char flags[4], expectedFlags[4];
        dtPolyRef polys[4], expectedPolys[4];
        const int n = FindCorridorCorners(corridor, query, polygons, &filter, verts, flags, polys, maxCorners);
        const int expected = corridor.findCorners(expectedVerts, expectedFlags, expectedPolys, maxCorners, &query, &filter);
        if (n != expected) return ::testing::AssertionFailure() << n << " corners against Detour's " << expected;
        // Only the first n entries were written by both calls; the rest are uninitialised. memcmp
        // is stricter than == here, as it tells -0 from 0.
        for (int i = 0; i < n; ++i)
            if (std::memcmp(&verts[i * 3], &expectedVerts[i * 3], sizeof(float) * 3) || flags[i] != expectedFlags[i] ||
                polys[i] != expectedPolys[i])
                return ::testing::AssertionFailure() << "corner " << i << " of " << n << ": (" << verts[i * 3] << ", " << verts[i * 3 + 2]
                                                     << ") flags " << int(flags[i]) << " against (" << expectedVerts[i * 3] << ", "
                                                     << expectedVerts[i * 3 + 2] << ") flags " << int(expectedFlags[i]);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameCorridor(const dtPathCorridor& ours, const dtPathCorridor& detours) {
    if (std::memcmp(ours.getPos(), detours.getPos(), sizeof(float) * 3))
        return ::testing::AssertionFailure() << "at (" << ours.getPos()[0] << ", " << ours.getPos()[1] << ", " << ours.getPos()[2]
                                             << ") against (" << detours.getPos()[0] << ", " << detours.getPos()[1] << ", "
                                             << detours.getPos()[2] << ")";
    if (std::memcmp(ours.getTarget(), detours.getTarget(), sizeof(float) * 3)) return ::testing::AssertionFailure() << "another target";
    // The counts are compared first, so memcmp with our count can't read past the end of Detour's
    // path.
    if (ours.getPathCount() != detours.getPathCount() ||
        std::memcmp(ours.getPath(), detours.getPath(), sizeof(dtPolyRef) * static_cast<size_t>(ours.getPathCount())))
        return ::testing::AssertionFailure() << ours.getPathCount() << " polygons against " << detours.getPathCount();
    return ::testing::AssertionSuccess();
}

class HordeCorridors : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in LoadMesh only returns from LoadMesh. This wrapper stops SetUp too,
        // before the polygon lookup is built from a mesh that was never initialised.
        ASSERT_NO_FATAL_FAILURE(LoadMesh(m_));
        polygons_.Set(*m_.mesh);
    }

    // Trips between random points of the mesh: `corridors` are each set to the trip's path, then
    // moved alike, by `move(to)`, toward the first's next corner: in short steps (now and then a
    // jump over several polygons, from above or below the ground), onto the corner itself, and
    // aside into a wall. `check()` at the start and after every move.
    template <typename Move, typename Check>
    void Walk(uint32_t seed, std::initializer_list<dtPathCorridor*> corridors, Move move, Check check) {
        std::mt19937 rng(seed);
        // The floor ends at 20 m and the agent's radius takes 0.4 m off the walkable part, so 19.5
        // keeps points just within its outer edge.
        std::uniform_real_distribution<float> across(-19.5f, 19.5f);
        const float extents[3] = {2, 4, 2};
        auto randomPoint = [&](float* p, dtPolyRef& ref) {
            const float want[3] = {across(rng), 0, across(rng)};
            // findNearestPoly also succeeds when the box holds no polygon and then leaves ref at
            // 0, so both must be tested.
            return dtStatusSucceed(m_.query->findNearestPoly(want, extents, &filter_, &ref, p)) && ref;
        };
        dtPathCorridor& lead = **corridors.begin();
        for (int trip = 0; trip < 200; ++trip) {
            float start[3], goal[3];
            dtPolyRef startRef = 0, goalRef = 0;
            if (!randomPoint(start, startRef) || !randomPoint(goal, goalRef)) continue;
            dtPolyRef path[kMaxPath];
            int count = 0;
            // The status isn't checked: a partial path toward a goal that can't be reached is
            // still walked, and only an empty one skips the trip.
            m_.query->findPath(startRef, goalRef, start, goal, &filter_, path, &count, kMaxPath);
            if (count == 0) continue;
            longPaths_ += count > 3;
            for (dtPathCorridor* c : corridors) {
                // reset places the corridor at the start; setCorridor changes just the target and
                // path, so without reset the position of the last trip would remain.
                c->reset(startRef, start);
                c->setCorridor(goal, path, count);
            }
            ASSERT_TRUE(check()) << "trip " << trip << " at its start";
            for (int step = 0; step < 400; ++step) {
                float corners[4 * 3];
                unsigned char flags[4];
                dtPolyRef polys[4];
                // Steering uses Detour's own findCorners on the lead corridor, so the route
                // doesn't depend on the corner code under test.
                const int n = lead.findCorners(corners, flags, polys, 4, m_.query, &filter_);
                if (n == 0) break;
                const float* pos = lead.getPos();
                float to[3];
                // This case wins where the patterns overlap: step 38 fits both 7 and 11 and goes
                // onto the corner.
                if (step % 7 == 3) {
                    dtVcopy(to, corners);
                } else if (step % 11 == 5) {
                    // The offset to the corner turned a quarter and tripled: a corner 2 m off
                    // along +x gives a target 6 m off along -z.
                    dtVset(to, pos[0] + (corners[2] - pos[2]) * 3, pos[1], pos[2] - (corners[0] - pos[0]) * 3);
                } else {
                    float d[3];
                    dtVsub(d, corners, pos);
                    d[1] = 0;
                    const float len = dtVlen(d);
                    if (len < 1e-4f) break;
                    // The stride never passes the corner: at 10 m the factor is 0.35 / 10 = 0.035,
                    // at 0.2 m it is 1. Steps 8 and 21 try 3 m instead. The check above keeps len
                    // from dividing by nearly zero.
                    dtVmad(to, pos, d, std::min(step % 13 == 8 ? 3.0f : 0.35f, len) / len);
                    to[1] += step % 3 == 0 ? 0.4f : step % 3 == 1 ? -0.3f : 0.0f;
                }
                move(to);
                ++moves_;
                ASSERT_TRUE(check()) << "trip " << trip << ", step " << step;
                // The corner was found before the move. The trip ends only if it was the path's
                // end and the agent is now within 5 cm of it, height ignored.
                if ((flags[0] & DT_STRAIGHTPATH_END) && dtVdist2D(lead.getPos(), corners) < 0.05f) break;
            }
        }
    }

    Mesh m_;
    PolygonLookup polygons_;
    dtQueryFilter filter_;
    int moves_ = 0, longPaths_ = 0;
};

TEST_F(HordeCorridors, CornersAreDetoursOwnWhereverTheAgentStands) {
    dtPathCorridor corridor;
    ASSERT_TRUE(corridor.init(kMaxPath));
    Walk(
        7, {&corridor}, [&](const float* to) { corridor.movePosition(to, m_.query, &filter_); },
        [&] { return SameCorners(corridor, *m_.query, polygons_, filter_); });
    // Walk skips trips without a usable path, so these minimums keep a nearly empty walk from
    // passing.
    EXPECT_GT(moves_, 2000);
    EXPECT_GT(longPaths_, 5);  // paths that turn round the walls
}

TEST_F(HordeCorridors, MovesAreDetoursOwnOnFlatAndSlopedGround) {
    CorridorMover mover;
    dtPathCorridor ours, detours;
    ASSERT_TRUE(ours.init(kMaxPath));
    ASSERT_TRUE(detours.init(kMaxPath));
    // Detour's corridor comes first and so leads: a wrong move of ours can't steer the walk. Both
    // moves get the same target, computed before either runs.
    Walk(
        11, {&detours, &ours},
        [&](const float* to) {
            mover.Move(ours, to, *m_.query, polygons_, &filter_);
            detours.movePosition(to, m_.query, &filter_);
        },
        [&] { return SameCorridor(ours, detours); });
    EXPECT_GT(moves_, 2000);
}

}  // namespace
