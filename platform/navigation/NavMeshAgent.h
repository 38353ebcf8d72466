#pragma once
// A navigation agent: walks its object over the scene's navigation mesh (NavMesh.h) to a
// destination, at its speed, turning it at its angular speed, avoiding other agents and
// obstacles. The agent sets its object's position (on the mesh surface) and its yaw after the
// frame's Update hooks; moving the object by code puts the agent where the object now is.
//
// An agent joins the mesh when it is enabled and its object active (or when the mesh is built,
// if later): it is on the mesh when a polygon lies near its object's position (within twice its
// radius across and 1.5 x its radius up or down). Switching it off takes it off the mesh.
//
// Stopping: Stop() (or isStopped = true) halts the agent where it stands and keeps its path
// (another agent walking into it gives way; only one that stands in it can push it out);
// Resume() goes on along it. Setting a new destination on a stopped agent plans the new path
// but does NOT resume the agent: it stays stopped until Resume().

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace vr {

class NavMesh;
struct AgentSlot;

class NavMeshAgent : public Component {
    VR_COMPONENT(NavMeshAgent)
public:
    ~NavMeshAgent() override;

    // Speeds and accelerations above 10000 and sizes above 50 m count as those for the crowd.
    float speed = 3.5f;          // top speed, metres per second (>= 0)
    float angularSpeed = 120;    // turning speed toward the way it walks, degrees per second
    float acceleration = 8;      // metres per second² to speed up and to brake
    float stoppingDistance = 0;  // it stops this far from the destination, metres
    bool autoBraking = true;     // brake to stop at the destination; off: full speed to it, then brake (overshoots by speed² / (2 acceleration))
    float radius = 0.5f;         // the agent's own size for avoidance, metres
    float height = 2;            // metres
    bool isStopped = false;      // true: holds still, keeping its path (see Stop/Resume)

    // --- Operations ----------------------------------------------------------------------
    // Plans a path to the mesh point nearest `target`. False (and nothing changes) when the
    // agent is not on the mesh or no mesh lies near the target. Does not resume a stopped agent.
    bool SetDestination(const Vec3& target);
    // The destination last set (the point on the mesh the agent walks to), or its own position
    // when none is set.
    Vec3 destination() const;
    void Stop() { isStopped = true; }
    void Resume() { isStopped = false; }
    // Forgets the destination and the path; the agent brakes and stands.
    void ResetPath();
    // Moves the agent and its object to the mesh point nearest `position` at once. False when
    // no mesh is near it (the agent is then off the mesh).
    bool Warp(const Vec3& position);

    // --- State ---------------------------------------------------------------------------
    // Enabled, active and standing on a polygon of the mesh.
    bool isOnNavMesh() const;
    // True when Detour finds the current path no longer valid: a polygon on it, or the
    // destination's polygon, left the mesh (the mesh was rebuilt or changed), until the agent
    // has re-planned at its next update. A new destination alone does not make it stale
    // (see pathPending).
    bool isPathStale() const;
    // A destination was set and its path is still being planned.
    bool pathPending() const;
    // A destination is set and the agent has a path (possibly partial) toward it.
    bool hasPath() const;
    // Distance along the path to the destination, metres; 0 without a destination. A partial
    // path (the destination cannot be reached) counts the straight line from its end.
    float remainingDistance() const;
    // The agent's velocity, metres per second (zero when off the mesh).
    Vec3 velocity() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavMesh;
    AgentSlot* slot_ = nullptr;
    NavMesh* mesh_ = nullptr;
};

}  // namespace vr
