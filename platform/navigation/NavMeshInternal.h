#pragma once
// Inside the navigation layer: what NavMesh keeps for the mesh, the crowd, and each agent and
// obstacle. Included by NavMesh.cpp, NavMeshAgent.cpp and NavMeshObstacle.cpp only.

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "platform/navigation/NavMesh.h"

namespace vr {

class GameObject;

struct AgentSlot {
    NavMeshAgent* agent = nullptr;
    GameObject* object = nullptr;
    int crowdIndex = -1;        // -1: not placed (no mesh yet)
    bool hasDestination = false;
    bool arrived = false;
    Vec3 destination{0};        // on the mesh
    dtPolyRef destinationRef = 0;
    Vec3 lastWritten{0};        // the position the agent last gave its object
    bool stoppedApplied = false;
    float appliedSpeed = -1, appliedAcceleration = -1, appliedRadius = -1, appliedHeight = -1;
};

struct ObstacleSlot {
    NavMeshObstacle* obstacle = nullptr;
    GameObject* object = nullptr;
    int crowdIndex = -1;
    float appliedRadius = -1;
};

struct NavMesh::Impl {
    NavMesh& self;
    Scene& scene;
    NavMeshSettings settings;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    dtTileRef tile = 0;
    int polygons = 0;
    double buildMs = 0;
    std::vector<std::unique_ptr<AgentSlot>> agents;
    std::vector<std::unique_ptr<ObstacleSlot>> obstacles;
    dtObstacleAvoidanceParams fullAvoidance{};  // Detour's default sampling
    bool hordeAvoidanceOn = false;

    Impl(NavMesh& s, Scene& sc);
    ~Impl();
    bool InstallTile(unsigned char* data, int size);
    void EnsureCrowd();
    dtCrowdAgentParams AgentParams(const AgentSlot& a) const;
    void Place(AgentSlot& a, const Vec3& at);
    void Unplace(AgentSlot& a);
    bool RequestTarget(AgentSlot& a);
    void UpdateObstacle(ObstacleSlot& o);
    float Remaining(const AgentSlot& a) const;
    bool FindNearest(const Vec3& p, const Vec3& halfExtents, dtPolyRef& ref, Vec3& nearest) const;
    const dtCrowdAgent* CrowdAgent(const AgentSlot& a) const;
};

inline const float* Fv(const Vec3& v) { return &v.x; }
inline Vec3 Vf(const float* f) { return {f[0], f[1], f[2]}; }

}  // namespace vr
