#pragma once
// The navigation mesh of one running scene (a SceneSystem), built with Recast when the scene
// is ready, and the agents and obstacles on it, moved with DetourCrowd after the frame's
// Update hooks.
//
// The mesh is built from the scene's walkable static geometry: every solid (non-trigger)
// collider that has no Rigidbody, no NavMeshAgent and no NavMeshObstacle on its object, whose
// object is active and on a layer in the "walkableLayers" mask. Surfaces no steeper than the
// agents' maximum slope are walkable; steps up to the climb height are crossed. The scene
// file's "settings": {"navigation": {...}} sets the agent size and the build (docs/scene-format.md,
// "Navigation settings"); a scene whose settings say "build": false has no mesh, and one with
// "baked": "navmesh/Level.bin" reads a mesh saved by SaveBaked instead of building.
// A built mesh is cached in the data folder by a fingerprint of its triangles and settings, so
// the next load of the same level reads it (well under a millisecond for a mission) instead of
// building it (tens of milliseconds).
//
// Agents avoid each other with DetourCrowd's velocity sampling; from 100 agents on (a horde) it
// samples 22 velocities an agent instead of 75, looks for neighbours within four radii instead
// of twelve, and samples only for agents within 10 m of the head camera (the rest steer by
// separation), and the crowd steps through our own update (HordeCrowd.h: the same stages as
// Detour's, with an exact neighbour search) unless the mesh has off-mesh links. After the crowd
// moves, agents that stand in each other are parted, so that a horde sent to one point does not
// heap up there. Agents stand on the walkable surface below
// the mesh (Recast's polygons lie about one cell height above it).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/DebugDraw.h"
#include "platform/base/Math.h"
#include "platform/scene/SceneSystem.h"

namespace vr {

class NavMeshAgent;
class NavMeshObstacle;

struct NavMeshSettings {
    float agentRadius = 0.5f;    // metres: walls are kept this far from the mesh edge
    float agentHeight = 2;       // metres of headroom needed
    float agentMaxClimb = 0.4f;  // metres: the highest step walked up
    float agentMaxSlope = 45;    // degrees: the steepest walkable surface
    float cellSize = 0.3f;       // metres: horizontal resolution of the build (smaller: finer, slower)
    float cellHeight = 0.2f;     // metres: vertical resolution
    uint32_t walkableLayers = 0xffffffffu;  // layers whose colliders are walkable geometry
    bool build = true;           // build when the scene is ready
    std::string baked;           // asset path of a baked mesh to read instead of building
    int maxAgents = 1024;        // agents and obstacles at once
};

class NavMesh final : public SceneSystem {
public:
    explicit NavMesh(Scene& scene);
    ~NavMesh() override;

    static NavMesh* Of(const Scene& scene);

    // Reads the settings from the scene file (missing keys keep their defaults; bad values are
    // logged and keep the default).
    static NavMeshSettings ReadSettings(const Scene& scene);
    const NavMeshSettings& settings() const;

    // Builds (or rebuilds) the mesh from the scene's geometry as it stands now. Agents stay
    // where they are; their paths go stale until they re-plan. False, with the reason logged,
    // when there is no walkable geometry or Recast fails; the old mesh (if any) then stays.
    bool Build();
    // Builds from explicit triangles (world space, counter-clockwise seen from above).
    bool BuildFromTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& triangles);
    // Writes the current mesh to `file` / reads one written before. False with a reason logged.
    bool SaveBaked(const std::filesystem::path& file) const;
    bool LoadBaked(const std::filesystem::path& file);
    bool hasMesh() const;
    int polygonCount() const;
    // How long the last build, cache read or baked read took, and whether it came from the cache.
    double lastBuildMilliseconds() const;
    bool lastBuildFromCache() const;

    // The mesh point nearest `position` within `maxDistance` metres (horizontally and up/down).
    bool SamplePosition(const Vec3& position, float maxDistance, Vec3& onMesh) const;
    // The straight-line corners of a path from `from` to `to` over the mesh (both ends included).
    // False when either end is off the mesh. Partial paths stop at the reachable end.
    bool CalculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;

    size_t agentCount() const;
    size_t obstacleCount() const;

    // --- Debug drawing ---------------------------------------------------------------------
    void DebugDrawMesh(DebugDraw& draw) const;

    // --- Engine side -----------------------------------------------------------------------
    void OnSceneReady() override;
    void AfterUpdate(float dt) override;
    void OnSceneEnd() override;
    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    void AddObstacle(NavMeshObstacle& obstacle);
    void RemoveObstacle(NavMeshObstacle& obstacle);

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vr
