#pragma once
// Inside the navigation layer: what NavMesh keeps for the mesh, the crowd, and each agent and
// obstacle. Included by NavMesh.cpp, NavMeshAgent.cpp and NavMeshObstacle.cpp only.

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/Handle.h"
#include "platform/navigation/AgentTurn.h"
#include "platform/navigation/CorridorMove.h"
#include "platform/navigation/GroundHeights.h"
#include "platform/navigation/HordeCrowd.h"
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
    bool nearViewer = true;     // in a horde: near enough the head camera for the finer steering
    bool onePolygonPath = false;  // its whole path lies in the polygon it stands on
    float appliedSpeed = -1, appliedAcceleration = -1, appliedRadius = -1, appliedHeight = -1;
    AgentTurn turn;             // how its object turns toward the way it walks
};

struct ObstacleSlot {
    NavMeshObstacle* obstacle = nullptr;
    GameObject* object = nullptr;
    int crowdIndex = -1;
    float appliedRadius = -1;
    // The agent on the same object, looked up again whenever agents came or went.
    Ref<NavMeshAgent> sibling;
    uint32_t agentsSeen = ~0u;
};

// The pass that parts agents standing in each other (Detour's own pass weighs only each agent's
// six nearest, averages their pushes, and cannot part agents on one spot): a grid of the
// agents, rebuilt every frame in buffers that are kept.
struct Separation {
    struct Body {
        Vec3 position;
        float radius;
        int crowdIndex;
        bool movable;  // a walking agent; stopped agents and obstacles are pushed only by each other
        AgentSlot* agent;     // null for an obstacle
        Vec3 push;
        bool moved;
    };
    std::vector<Body> bodies;
    std::vector<int> cellHead, next;
    std::vector<glm::ivec2> cells;  // each body's cell in this pass
    std::vector<int> pushed;        // the bodies pushed in the pass before
    // Each body's part in the last pass: it moved, it moved or met another, it met one (this pass).
    static constexpr uint8_t kMoved = 1, kStirred = 2, kMet = 4;
    std::vector<uint8_t> stir;
    // By bucket: a body of its cells moved in the last pass, or one in a cell next to them.
    static constexpr uint8_t kInCell = 1, kNearCell = 2;
    std::vector<uint8_t> moved;
    static constexpr int kTrackedBodies = 200;  // the fewest bodies whose passes are tracked
    int stirredWhenTracked = 0;  // bodies stirred by the first pass, the last time it was tracked
    int framesUntracked = 0;
    float cell = 1;
    // A crowd packed together: its bodies sorted by cell, each cell's run from the highest index
    // down, with where they stand (a copy) beside them; cellRun[c] is where cell c's run starts in
    // a table of cellRow cells a row from cellLow on, one cell round the crowd to spare.
    struct CellBody {
        float x, z, radius;
        int index;
    };
    static constexpr int kPackedCellsPerBody = 8;  // the most cells in the table, per body
    std::vector<CellBody> byCell;
    std::vector<int> cellRun;
    glm::ivec2 cellLow{0};
    int cellRow = 0;
    PolygonLookup polygons;  // the mesh, for moving the pushed agents' corridors
    CorridorMover mover;
    void Run(dtCrowd& crowd, dtNavMeshQuery& query, const dtQueryFilter& filter);
    // Sorts the bodies by cell into byCell, when the cells from `low` to `high` (every body's lies
    // within) fit a table of at most kPackedCellsPerBody cells a body; false (nothing sorted) when
    // they do not.
    bool SortByCell(glm::ivec2 low, glm::ivec2 high);
};

// Slots kept side by side in blocks, so that the walk over every agent each frame reads them in
// the order they were made rather than from scattered allocations. Released slots are reused;
// a slot stays where it is while it is held (agents and obstacles keep pointers to theirs).
template <typename Slot>
class SlotPool {
public:
    Slot* Acquire() {
        if (free_.empty()) {
            blocks_.push_back(std::make_unique<Slot[]>(kBlock));
            for (size_t i = kBlock; i-- > 0;) free_.push_back(&blocks_.back()[i]);
        }
        Slot* slot = free_.back();
        free_.pop_back();
        *slot = Slot{};
        return slot;
    }
    void Release(Slot* slot) { free_.push_back(slot); }

private:
    static constexpr size_t kBlock = 256;
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::vector<Slot*> free_;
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
    bool fromCache = false;
    GroundHeights ground;  // the walkable triangles the mesh was made from, for agents' feet
    SlotPool<AgentSlot> agentSlots;
    SlotPool<ObstacleSlot> obstacleSlots;
    std::vector<AgentSlot*> agents;  // held from agentSlots
    std::vector<ObstacleSlot*> obstacles;
    dtObstacleAvoidanceParams fullAvoidance{};  // Detour's default sampling
    bool horde = false;                          // the crowd steers as a horde (see AfterUpdate)
    uint32_t agentsVersion = 0;                  // bumped when an agent comes or goes
    Ref<GameObject> viewer;                      // the head camera, for the horde's steering
    int viewerSearchIn = 0;
    Separation separation;
    HordeCrowd hordeCrowd;      // the horde's own crowd step (see AfterUpdate)
    bool hordeStepping = false; // the last step was hordeCrowd's, not dtCrowd::update
    bool offMeshLinks = false;  // the mesh has off-mesh connections (only dtCrowd walks those)

    Impl(NavMesh& s, Scene& sc);
    ~Impl();
    bool InstallTile(unsigned char* data, int size);
    void EnsureCrowd();
    dtCrowdAgentParams AgentParams(const AgentSlot& a) const;
    void SetHorde(bool on);
    // The scene's walkable geometry as triangles (see NavMesh.h); false when it has none.
    bool WalkableTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const;
    // The ground under a point of the mesh (Recast's polygons float about a cell height over it).
    Vec3 Feet(const Vec3& meshPoint) const {
        return ground.Snap(meshPoint, 2.5f * settings.cellHeight, 0.5f * settings.cellHeight, settings.cellHeight);
    }
    const GameObject* Viewer();
    void Place(AgentSlot& a, const Vec3& at);
    void Unplace(AgentSlot& a);
    bool RequestTarget(AgentSlot& a);
    void UpdateObstacle(ObstacleSlot& o);
    float Remaining(const AgentSlot& a) const;
    bool FindNearest(const Vec3& p, const Vec3& halfExtents, dtPolyRef& ref, Vec3& nearest) const;
    const dtCrowdAgent* CrowdAgent(const AgentSlot& a) const;
};

// Places farther than this from the origin (metres) are on no mesh: Detour squares distances, and
// the squares must stay finite. Vertices of a tile and query points are held to it.
constexpr float kMaxNavMeshCoordinate = 1e15f;
inline bool OnMeshRange(const Vec3& p) {
    return std::abs(p.x) <= kMaxNavMeshCoordinate && std::abs(p.y) <= kMaxNavMeshCoordinate &&
           std::abs(p.z) <= kMaxNavMeshCoordinate;
}

inline const float* Fv(const Vec3& v) { return &v.x; }
inline Vec3 Vf(const float* f) { return {f[0], f[1], f[2]}; }

}  // namespace vr
