/*
 * Links the component to its scene's mesh and turns its calls into requests to, and reads from, a
 * DetourCrowd agent. Enabling hands the component to the mesh; nothing here assigns the slot, so
 * each method tests it first and falls back to a neutral answer. The slot keeps the destination
 * and arrival flag, the crowd agent the live path and velocity. Walking itself happens in the
 * mesh's own update, not in these calls.
 */
#include "platform/navigation/NavMeshAgent.h"

#include "platform/navigation/NavMeshInternal.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

void NavMeshAgent::Describe(TypeBuilder<NavMeshAgent>& t) {
    t.Field("speed", &NavMeshAgent::speed, "top speed, metres per second");
    t.Field("angularSpeed", &NavMeshAgent::angularSpeed, "turning speed toward the way it walks, degrees per second");
    t.Field("acceleration", &NavMeshAgent::acceleration, "metres per second² to speed up and to brake");
    t.Field("stoppingDistance", &NavMeshAgent::stoppingDistance, "it stops this far from the destination, metres");
    t.Field("autoBraking", &NavMeshAgent::autoBraking, "brake to stop at the destination; off: full speed to it, then brake (it overshoots)");
    t.Field("radius", &NavMeshAgent::radius, "the agent's own size for keeping clear of others, metres");
    t.Field("height", &NavMeshAgent::height, "metres");
    t.Field("isStopped", &NavMeshAgent::isStopped, "true: holds still, keeping its path");
    t.Live("destination", [](NavMeshAgent& a) { return a.destination(); },
           "the point on the mesh it walks to (its own position when it has none)");
    t.Op("Stop", &NavMeshAgent::Stop);
    t.Op("Resume", &NavMeshAgent::Resume);
    t.Op("ResetPath", &NavMeshAgent::ResetPath);
}

NavMeshAgent::~NavMeshAgent() {
    if (mesh_ && slot_) mesh_->RemoveAgent(*this);
}

void NavMeshAgent::OnEnable() {
    if (NavMesh* mesh = NavMesh::Of(scene())) mesh->AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
    if (mesh_) mesh_->RemoveAgent(*this);
}

bool NavMeshAgent::SetDestination(const Vec3& target) {
    if (!slot_ || !isOnNavMesh()) return false;
    NavMesh::Impl& m = mesh_->impl();
    dtPolyRef ref;
    Vec3 nearest;
    // Looks up to 2 m across and 4 m up or down from the target. The slot is written only after
    // this succeeds, so a target far from the mesh leaves the previous destination in force.
    if (!m.FindNearest(target, Vec3(2, 4, 2), ref, nearest)) return false;
    slot_->hasDestination = true;
    slot_->arrived = false;
    slot_->destination = nearest;
    slot_->destinationRef = ref;
    return m.RequestTarget(*slot_);
}

Vec3 NavMeshAgent::destination() const {
    return slot_ && slot_->hasDestination ? mesh_->impl().Feet(slot_->destination) : gameObject().position();
}

void NavMeshAgent::ResetPath() {
    if (!slot_) return;
    slot_->hasDestination = false;
    slot_->arrived = false;
    NavMesh::Impl& m = mesh_->impl();
    if (m.CrowdAgent(*slot_)) m.crowd->resetMoveTarget(slot_->crowdIndex);
}

// The object moves to the raw position first, so it ends up there even when no mesh is near. With
// a radius of 0.5 the search reaches 1 m across and 0.75 m up or down.
bool NavMeshAgent::Warp(const Vec3& position) {
    if (!slot_) return false;
    NavMesh::Impl& m = mesh_->impl();
    dtPolyRef ref;
    Vec3 nearest;
    gameObject().SetPosition(position);
    if (!m.crowd || !m.FindNearest(position, Vec3(radius * 2, radius * 1.5f, radius * 2), ref, nearest)) {
        m.Place(*slot_, position);
        return false;
    }
    // The object gets the height of the walkable surface, while the slot is placed at the mesh
    // point itself, which lies slightly higher.
    gameObject().SetPosition(m.Feet(nearest));
    m.Place(*slot_, nearest);
    return isOnNavMesh();
}

bool NavMeshAgent::isOnNavMesh() const {
    if (!slot_ || !IsLive()) return false;
    const dtCrowdAgent* ag = mesh_->impl().CrowdAgent(*slot_);
    return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

bool NavMeshAgent::isPathStale() const {
    if (!slot_ || !slot_->hasDestination) return false;
    const NavMesh::Impl& m = mesh_->impl();
    const dtCrowdAgent* ag = m.CrowdAgent(*slot_);
    if (!ag) return false;
    // Detour leaves targetReplan set after its own re-plan succeeds, so the flag counts only until
    // the target is valid again.
    if (ag->targetReplan && ag->targetState != DT_CROWDAGENT_TARGET_VALID) return true;
    // After arrival only the destination's polygon matters; the corridor is not examined.
    if (slot_->arrived) return !m.query->isValidPolyRef(slot_->destinationRef, &m.filter);
    if (ag->targetState != DT_CROWDAGENT_TARGET_NONE && !m.query->isValidPolyRef(ag->targetRef, &m.filter)) return true;
    const dtPolyRef* path = ag->corridor.getPath();
    for (int i = 0; i < ag->corridor.getPathCount(); ++i)
        if (!m.query->isValidPolyRef(path[i], &m.filter)) return true;
    return false;
}

bool NavMeshAgent::pathPending() const {
    if (!slot_ || !slot_->hasDestination || slot_->arrived) return false;
    const dtCrowdAgent* ag = mesh_->impl().CrowdAgent(*slot_);
    return ag && (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                  ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

bool NavMeshAgent::hasPath() const {
    if (!slot_ || !slot_->hasDestination) return false;
    const dtCrowdAgent* ag = mesh_->impl().CrowdAgent(*slot_);
    // An agent that has arrived still counts as having a path, whatever the crowd's target state.
    return ag && (slot_->arrived || ag->targetState == DT_CROWDAGENT_TARGET_VALID);
}

float NavMeshAgent::remainingDistance() const { return slot_ ? mesh_->impl().Remaining(*slot_) : 0; }

Vec3 NavMeshAgent::velocity() const {
    if (!slot_) return Vec3(0);
    const dtCrowdAgent* ag = mesh_->impl().CrowdAgent(*slot_);
    // Only the walking state reports a velocity, so crossing an off-mesh link gives zero, as does
    // isStopped even if the crowd still holds a velocity.
    return ag && ag->state == DT_CROWDAGENT_STATE_WALKING && !isStopped ? Vf(ag->vel) : Vec3(0);
}

}  // namespace vr
