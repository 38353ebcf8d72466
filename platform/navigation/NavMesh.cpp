#include "platform/navigation/NavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <typeinfo>

#include "platform/base/FileBytes.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshFile.h"
#include "platform/navigation/NavMeshInternal.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr float kArriveDistance = 0.05f;
// Meshes kept in the data folder's cache (the least recently used go first).
constexpr size_t kCachedMeshes = 32;
// From this many agents the crowd steers as a horde (see AfterUpdate).
constexpr size_t kHordeAgents = 100;
// In a horde, agents within this distance of the head camera (metres) keep Detour's velocity
// sampling; farther ones (beyond the second figure, once near) steer by separation alone.
constexpr float kNearViewer = 10, kFarFromViewer = 12;

// --- Walkable geometry from colliders -------------------------------------------------------------

struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
    int Add(const Vec3& v) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
        return static_cast<int>(verts.size() / 3 - 1);
    }
    // A triangle whose front faces away from `inside` (Recast reads the front as the walked side).
    void Tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside) {
        const Vec3 n = glm::cross(b - a, c - a);
        const Vec3 out = (a + b + c) / 3.0f - inside;
        const int ia = Add(a), ib = Add(b), ic = Add(c);
        if (glm::dot(n, out) >= 0)
            tris.insert(tris.end(), {ia, ib, ic});
        else
            tris.insert(tris.end(), {ia, ic, ib});
    }
};

void AddBox(Soup& soup, const BoxCollider& box) {
    const GameObject& o = box.gameObject();
    const Quat r = o.rotation();
    const Vec3 c = o.position() + r * (o.lossyScale() * box.center);
    const Vec3 h = box.worldHalfExtents();
    Vec3 k[8];
    for (int i = 0; i < 8; ++i) k[i] = c + r * Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) {
        soup.Tri(k[f[0]], k[f[1]], k[f[2]], c);
        soup.Tri(k[f[0]], k[f[2]], k[f[3]], c);
    }
}

// A round shape as rings of quads around the segment a-b (a sphere when a == b).
void AddRound(Soup& soup, const Vec3& a, const Vec3& b, float radius, const Quat& rotation) {
    constexpr int kSlices = 12, kStacks = 8;
    const Vec3 axis = glm::length(b - a) > 1e-6f ? glm::normalize(b - a) : rotation * kUp;
    const Vec3 u = std::abs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, kUp)) : glm::normalize(glm::cross(axis, kRight));
    const Vec3 v = glm::cross(axis, u);
    auto point = [&](int stack, int slice) {
        const float phi = 3.14159265f * stack / kStacks - 1.5707963f;  // -90..90 degrees
        const float theta = 6.2831853f * slice / kSlices;
        const Vec3 base = stack < kStacks / 2 ? a : b;
        return base + (u * std::cos(theta) + v * std::sin(theta)) * (radius * std::cos(phi)) + axis * (radius * std::sin(phi));
    };
    const Vec3 mid = (a + b) * 0.5f;
    for (int s = 0; s < kStacks; ++s)
        for (int t = 0; t < kSlices; ++t) {
            const Vec3 p0 = point(s, t), p1 = point(s, t + 1), p2 = point(s + 1, t + 1), p3 = point(s + 1, t);
            soup.Tri(p0, p1, p2, mid);
            soup.Tri(p0, p2, p3, mid);
        }
    if (glm::length(b - a) > 1e-6f)
        for (int t = 0; t < kSlices; ++t) {
            const float t0 = 6.2831853f * t / kSlices, t1 = 6.2831853f * (t + 1) / kSlices;
            const Vec3 d0 = (u * std::cos(t0) + v * std::sin(t0)) * radius, d1 = (u * std::cos(t1) + v * std::sin(t1)) * radius;
            soup.Tri(a + d0, b + d0, b + d1, mid);
            soup.Tri(a + d0, b + d1, a + d1, mid);
        }
}

void AddMesh(Soup& soup, const MeshCollider& mesh) {
    if (!mesh.Valid()) return;
    const GameObject& o = mesh.gameObject();
    const Vec3 offset = o.rotation() * (o.lossyScale() * mesh.center);
    const int base = static_cast<int>(soup.verts.size() / 3);
    for (const Vec3& v : mesh.vertices) soup.Add(o.TransformPoint(v) + offset);
    for (int i : mesh.triangles) soup.tris.push_back(base + i);
}

bool IsWalkableGeometry(const Collider& c, uint32_t layers) {
    if (c.isTrigger || !c.inWorld()) return false;
    const GameObject& o = c.gameObject();
    if (!(LayerBit(o.layer) & layers)) return false;
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->GetComponent<Rigidbody>() || p->GetComponent<NavMeshAgent>() || p->GetComponent<NavMeshObstacle>()) return false;
    return true;
}

template <typename T>
struct RecastPtr {
    T* p = nullptr;
    void (*free)(T*) = nullptr;
    ~RecastPtr() { Reset(); }
    // Each stage's input goes as soon as the next stage is built: a whole build's buffers at
    // once would stand on top of a loaded horde at the load's peak.
    void Reset() {
        if (p) free(p);
        p = nullptr;
    }
};

}  // namespace

// --- Impl ----------------------------------------------------------------------------------------

NavMesh::Impl::Impl(NavMesh& s, Scene& sc) : self(s), scene(sc) {
    filter.setIncludeFlags(kWalkFlag);
    filter.setExcludeFlags(0);
}

NavMesh::Impl::~Impl() {
    for (auto& a : agents) {
        a->agent->slot_ = nullptr;
        a->agent->mesh_ = nullptr;
    }
    for (auto& o : obstacles) {
        o->obstacle->slot_ = nullptr;
        o->obstacle->mesh_ = nullptr;
    }
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

// Puts a built tile in the mesh: the first one makes the mesh; later ones replace the old tile,
// so that every polygon reference into the old one stops being valid (Detour's staleness test).
bool NavMesh::Impl::InstallTile(unsigned char* data, int size) {
    if (!mesh) {
        mesh = dtAllocNavMesh();
        dtNavMeshParams p{};
        p.orig[0] = p.orig[1] = p.orig[2] = -5e5f;
        p.tileWidth = p.tileHeight = 1e6f;
        p.maxTiles = 1;
        p.maxPolys = kMaxPolysPerTile;
        if (!mesh || dtStatusFailed(mesh->init(&p))) {
            dtFree(data);
            dtFreeNavMesh(mesh);
            mesh = nullptr;
            return false;
        }
        query = dtAllocNavMeshQuery();
        if (!query || dtStatusFailed(query->init(mesh, 2048))) return false;
    }
    if (tile) {
        mesh->removeTile(tile, nullptr, nullptr);
        tile = 0;
    }
    // The tile sits at (0, 0) of the one-tile grid whatever the level's extent.
    auto* header = reinterpret_cast<dtMeshHeader*>(data);
    header->x = 0;
    header->y = 0;
    if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, &tile))) {
        dtFree(data);
        tile = 0;
        polygons = 0;
        return false;
    }
    polygons = header->polyCount;
    offMeshLinks = header->offMeshConCount > 0;
    EnsureCrowd();
    return true;
}

void NavMesh::Impl::EnsureCrowd() {
    if (crowd) return;
    crowd = dtAllocCrowd();
    if (!crowd || !crowd->init(std::max(settings.maxAgents, 1), std::max(settings.agentRadius, 0.1f), mesh)) {
        dtFreeCrowd(crowd);
        crowd = nullptr;
        scene.engine().log.Write("Navigation: the crowd could not be made; agents stay off the mesh");
        return;
    }
    crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
    fullAvoidance = *crowd->getObstacleAvoidanceParams(0);
    horde = false;
    if (!hordeCrowd.Init(*mesh)) scene.engine().log.Write("Navigation: the horde's crowd step could not be made; Detour's steps every crowd");
    for (auto& a : agents)
        if (a->crowdIndex < 0) Place(*a, a->object->position());
}

namespace {

// What the crowd is given of a designer's sizes and speeds. Detour lays agents out on a grid by
// their size and walks its cells one by one, so a radius of 1e30 would never end.
constexpr float kMaxAgentSize = 50;      // metres, as for the mesh's own agent size
constexpr float kMaxAgentSpeed = 10000;  // metres a second (and a second squared)

float Held(float value, float low, float high) { return value >= low ? std::min(value, high) : low; }

}  // namespace

dtCrowdAgentParams NavMesh::Impl::AgentParams(const AgentSlot& a) const {
    const NavMeshAgent& g = *a.agent;
    dtCrowdAgentParams p{};
    p.radius = Held(g.radius, 0.01f, kMaxAgentSize);
    p.height = Held(g.height, 0.01f, kMaxAgentSize);
    p.maxAcceleration = Held(g.acceleration, 0, kMaxAgentSpeed);
    p.maxSpeed = g.isStopped ? 0.0f : Held(g.speed, 0, kMaxAgentSpeed);
    // A horde looks for neighbours within four radii instead of twelve: Detour weighs only the
    // six nearest anyway, and the wide search was most of a dense horde's update.
    p.collisionQueryRange = p.radius * (horde ? 4 : 12);
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    if (!horde || a.nearViewer) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    // A path of one polygon has no shortcut to find: Detour's look for one (a ray cast along the
    // mesh every frame) is left out until the path grows.
    if (a.onePolygonPath) p.updateFlags &= ~DT_CROWD_OPTIMIZE_VIS;
    p.obstacleAvoidanceType = 0;
    p.separationWeight = 2;
    p.queryFilterType = 0;
    p.userData = const_cast<AgentSlot*>(&a);
    return p;
}

// A horde samples fewer velocities in its avoidance than Detour's default (5 directions x 2
// rings, refined twice: 22 samples an agent against 75), and only near the head camera; see
// AgentParams for its neighbour search. A few agents keep the finer steering everywhere.
void NavMesh::Impl::SetHorde(bool on) {
    if (on == horde) return;
    horde = on;
    dtObstacleAvoidanceParams p = fullAvoidance;
    if (horde) {
        p.adaptiveDivs = 5;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 2;
    }
    crowd->setObstacleAvoidanceParams(0, &p);
    for (auto& a : agents)
        if (const dtCrowdAgent* ag = CrowdAgent(*a)) {
            dtCrowdAgentParams params = AgentParams(*a);
            params.maxSpeed = ag->params.maxSpeed;
            crowd->updateAgentParameters(a->crowdIndex, &params);
        }
}

// The head camera (the first object tagged "MainCamera"), looked for again twice a second
// while there is none.
const GameObject* NavMesh::Impl::Viewer() {
    if (GameObject* v = viewer.TryGet(); v && !v->destroying()) return v;
    if (--viewerSearchIn > 0) return nullptr;
    viewerSearchIn = 30;
    viewer = scene.FindWithTag("MainCamera");
    return viewer.TryGet();
}

void NavMesh::Impl::Place(AgentSlot& a, const Vec3& at) {
    if (!crowd) return;
    Unplace(a);
    if (!OnMeshRange(at)) return;  // far beyond any mesh: it stays off until it comes back
    const dtCrowdAgentParams p = AgentParams(a);
    a.crowdIndex = crowd->addAgent(Fv(at), &p);
    hordeCrowd.Forget(a.crowdIndex);
    if (a.crowdIndex < 0) {
        scene.engine().log.Write(fmt::format("Navigation: more than {} agents and obstacles; {} stays off the mesh",
                                             settings.maxAgents, a.agent->Component::Describe()));
        return;
    }
    a.appliedSpeed = a.agent->speed;
    a.appliedAcceleration = a.agent->acceleration;
    a.appliedRadius = a.agent->radius;
    a.appliedHeight = a.agent->height;
    a.stoppedApplied = a.agent->isStopped;
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
    a.lastWritten = at;
    if (ag->state == DT_CROWDAGENT_STATE_WALKING) {
        a.lastWritten = Feet(Vf(ag->npos));
        a.object->SetPosition(a.lastWritten);
    }
    if (a.hasDestination && !a.arrived) RequestTarget(a);
}

void NavMesh::Impl::Unplace(AgentSlot& a) {
    if (crowd && a.crowdIndex >= 0) crowd->removeAgent(a.crowdIndex);
    a.crowdIndex = -1;
}

const dtCrowdAgent* NavMesh::Impl::CrowdAgent(const AgentSlot& a) const {
    if (!crowd || a.crowdIndex < 0) return nullptr;
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
    return ag && ag->active ? ag : nullptr;
}

bool NavMesh::Impl::FindNearest(const Vec3& p, const Vec3& halfExtents, dtPolyRef& ref, Vec3& nearest) const {
    ref = 0;
    if (!query || !OnMeshRange(p)) return false;
    // Search boxes are clamped to the tile by Detour; only their numbers must stay finite.
    const Vec3 extents = glm::min(halfExtents, Vec3(kMaxNavMeshCoordinate));
    float out[3];
    if (dtStatusFailed(query->findNearestPoly(Fv(p), Fv(extents), &filter, &ref, out)) || !ref) return false;
    nearest = Vf(out);
    return true;
}

bool NavMesh::Impl::RequestTarget(AgentSlot& a) {
    if (!CrowdAgent(a)) return false;
    if (!query->isValidPolyRef(a.destinationRef, &filter)) {
        Vec3 nearest;
        if (!FindNearest(a.destination, Vec3(2, 4, 2), a.destinationRef, nearest)) return false;
        a.destination = nearest;
    }
    return crowd->requestMoveTarget(a.crowdIndex, a.destinationRef, Fv(a.destination));
}

float NavMesh::Impl::Remaining(const AgentSlot& a) const {
    if (!a.hasDestination) return 0;
    const dtCrowdAgent* ag = CrowdAgent(a);
    if (!ag) return 0;
    const Vec3 pos = Vf(ag->npos);
    if (a.arrived || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return glm::length(a.destination - pos);
    // The corners the crowd found for this frame's steering (up to DT_CROWDAGENT_MAX_CORNERS).
    float total = 0;
    Vec3 at = pos;
    for (int i = 0; i < ag->ncorners; ++i) {
        const Vec3 c = Vf(ag->cornerVerts + 3 * i);
        total += glm::length(c - at);
        at = c;
    }
    // Past the known corners (a long path) or past a partial path's end: the straight rest.
    total += glm::length(a.destination - at);
    return total;
}

void NavMesh::Impl::UpdateObstacle(ObstacleSlot& o) {
    NavMeshObstacle& ob = *o.obstacle;
    if (o.agentsSeen != agentsVersion) {
        o.sibling = o.object->GetComponent<NavMeshAgent>();
        o.agentsSeen = agentsVersion;
    }
    const NavMeshAgent* sibling = o.sibling.TryGet();
    const bool wanted = crowd != nullptr && !(sibling && sibling->IsLive());
    if (!wanted) {
        if (o.crowdIndex >= 0) crowd->removeAgent(o.crowdIndex);
        o.crowdIndex = -1;
        return;
    }
    const Vec3 p = o.object->TransformPoint(ob.center);
    const float r = ob.avoidanceRadius();
    if (o.crowdIndex >= 0 && r != o.appliedRadius) {
        crowd->removeAgent(o.crowdIndex);
        o.crowdIndex = -1;
    }
    if (!OnMeshRange(p)) return;
    if (o.crowdIndex < 0) {
        dtCrowdAgentParams prm{};
        prm.radius = Held(r, 0.01f, kMaxAgentSize);
        prm.height = Held(ob.shape == NavMeshObstacle::Shape::Box ? ob.size.y * std::abs(o.object->lossyScale().y) : ob.height,
                          0.01f, kMaxAgentSize);
        prm.collisionQueryRange = prm.radius;
        prm.pathOptimizationRange = 0;
        prm.updateFlags = 0;
        prm.userData = nullptr;
        o.crowdIndex = crowd->addAgent(Fv(p), &prm);
        hordeCrowd.Forget(o.crowdIndex);
        o.appliedRadius = r;
        if (o.crowdIndex < 0) return;
    }
    // Stands where its object is, whatever the crowd's collision pass did to it.
    dtCrowdAgent* ag = crowd->getEditableAgent(o.crowdIndex);
    float nearest[3];
    dtPolyRef ref = 0;
    const float ext[3] = {Held(r, 0.01f, kMaxAgentSize) + 1, 2, Held(r, 0.01f, kMaxAgentSize) + 1};
    if (dtStatusSucceed(query->findNearestPoly(Fv(p), ext, &filter, &ref, nearest)) && ref) {
        ag->corridor.reset(ref, nearest);
        dtVcopy(ag->npos, nearest);
        ag->state = DT_CROWDAGENT_STATE_WALKING;
    } else {
        dtVcopy(ag->npos, Fv(p));
        ag->state = DT_CROWDAGENT_STATE_INVALID;  // no mesh under it: nothing to avoid
    }
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
}

// --- NavMesh -------------------------------------------------------------------------------------

NavMesh::NavMesh(Scene& scene) : SceneSystem(scene), impl_(std::make_unique<Impl>(*this, scene)) {}

NavMesh::~NavMesh() = default;

NavMesh* NavMesh::Of(const Scene& scene) { return scene.GetSystem<NavMesh>(); }

const NavMeshSettings& NavMesh::settings() const { return impl_->settings; }

NavMeshSettings NavMesh::ReadSettings(const Scene& scene) {
    NavMeshSettings s;
    if (!scene.settings().is_object()) return s;
    auto it = scene.settings().find("navigation");
    if (it == scene.settings().end()) return s;
    Log& log = scene.engine().log;
    if (!it->is_object()) {
        log.Write("Scene '" + scene.name() + "': settings/navigation must be an object; the defaults are used");
        return s;
    }
    const Json& j = *it;
    auto number = [&](const char* key, float& out, float min, float max) {
        auto k = j.find(key);
        if (k == j.end()) return;
        if (!k->is_number() || k->get<double>() < min || k->get<double>() > max) {
            log.Write(fmt::format("Scene '{}': settings/navigation/{} must be a number from {} to {}, got {}; {} is used",
                                  scene.name(), key, min, max, JsonExcerpt(*k), out));
            return;
        }
        out = k->get<float>();
    };
    number("agentRadius", s.agentRadius, 0.01f, 50);
    number("agentHeight", s.agentHeight, 0.01f, 100);
    number("agentMaxClimb", s.agentMaxClimb, 0, 50);
    number("agentMaxSlope", s.agentMaxSlope, 0, 90);
    number("cellSize", s.cellSize, 0.01f, 10);
    number("cellHeight", s.cellHeight, 0.01f, 10);
    float maxAgents = static_cast<float>(s.maxAgents);
    number("maxAgents", maxAgents, 1, 65535);
    s.maxAgents = static_cast<int>(maxAgents);
    if (auto k = j.find("walkableLayers"); k != j.end()) {
        if (k->is_number_integer() && k->get<int64_t>() >= 0 && k->get<int64_t>() <= 0xffffffffll)
            s.walkableLayers = static_cast<uint32_t>(k->get<int64_t>());
        else
            log.Write("Scene '" + scene.name() + "': settings/navigation/walkableLayers must be a layer mask (0 to 4294967295), got " + JsonExcerpt(*k));
    }
    if (auto k = j.find("build"); k != j.end()) {
        if (k->is_boolean()) s.build = k->get<bool>();
        else log.Write("Scene '" + scene.name() + "': settings/navigation/build must be true or false, got " + JsonExcerpt(*k));
    }
    if (auto k = j.find("baked"); k != j.end()) {
        if (k->is_string()) s.baked = k->get<std::string>();
        else log.Write("Scene '" + scene.name() + "': settings/navigation/baked must be an asset path, got " + JsonExcerpt(*k));
    }
    return s;
}

void NavMesh::OnSceneReady() {
    Impl& m = *impl_;
    m.settings = ReadSettings(scene());
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    // A scene without walkable geometry (a menu) simply has no mesh.
    const bool walkable = m.settings.build || !m.settings.baked.empty() ? m.WalkableTriangles(vertices, triangles) : false;
    if (!m.settings.baked.empty()) {
        std::string why;
        if (auto file = scene().engine().assets().Resolve(m.settings.baked, &why)) {
            if (LoadBaked(*file)) {
                m.ground.Build(vertices, triangles, m.settings.agentMaxSlope);
                return;
            }
        } else {
            scene().engine().log.Write("Navigation: the baked mesh '" + m.settings.baked + "' cannot be read: " + why);
        }
    }
    if (m.settings.build && walkable) BuildFromTriangles(vertices, triangles);
}

bool NavMesh::Impl::WalkableTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
    Soup soup;
    const uint32_t layers = settings.walkableLayers;
    for (const auto& o : scene.objects())
        for (const Collider* c : o->GetComponents<Collider>()) {
            if (!IsWalkableGeometry(*c, layers)) continue;
            switch (c->shape()) {
                case Collider::Shape::Box: AddBox(soup, static_cast<const BoxCollider&>(*c)); break;
                case Collider::Shape::Sphere: {
                    const auto& s = static_cast<const SphereCollider&>(*c);
                    const Vec3 p = s.gameObject().TransformPoint(s.center);
                    AddRound(soup, p, p, s.worldRadius(), s.gameObject().rotation());
                    break;
                }
                case Collider::Shape::Capsule: {
                    const auto& cap = static_cast<const CapsuleCollider&>(*c);
                    Vec3 a, b;
                    cap.WorldSegment(a, b);
                    AddRound(soup, a, b, cap.worldRadius(), cap.gameObject().rotation());
                    break;
                }
                case Collider::Shape::Mesh: AddMesh(soup, static_cast<const MeshCollider&>(*c)); break;
            }
        }
    vertices.resize(soup.verts.size() / 3);
    if (!soup.verts.empty()) std::memcpy(vertices.data(), soup.verts.data(), soup.verts.size() * sizeof(float));
    triangles = std::move(soup.tris);
    return !triangles.empty();
}

bool NavMesh::Build() {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    impl_->WalkableTriangles(vertices, triangles);
    return BuildFromTriangles(vertices, triangles);
}

bool NavMesh::BuildFromTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& triangles) {
    Impl& m = *impl_;
    Log& log = scene().engine().log;
    const auto start = std::chrono::steady_clock::now();
    const int nv = static_cast<int>(vertices.size());
    const int nt = static_cast<int>(triangles.size() / 3);
    if (nt == 0 || triangles.size() % 3 != 0) {
        log.Write("Navigation: no walkable geometry in scene '" + scene().name() + "'; no mesh is built");
        return false;
    }
    for (int i : triangles)
        if (i < 0 || i >= nv) {
            log.Write("Navigation: a triangle names vertex " + std::to_string(i) + " of " + std::to_string(nv) + "; no mesh is built");
            return false;
        }
    const NavMeshSettings& s = m.settings;
    m.ground.Build(vertices, triangles, s.agentMaxSlope);
    // The same geometry and settings built before: the mesh is read from the cache.
    const uint64_t key = NavMeshContentKey(vertices, triangles, s);
    const std::filesystem::path cached = NavMeshCacheFile(scene().engine().options().dataDir, key);
    {
        unsigned char* data = nullptr;
        int size = 0;
        std::string why;
        std::error_code ec;
        if (std::filesystem::exists(cached, ec)) {
            if (ReadNavMeshFile(cached, key, data, size, why) && m.InstallTile(data, size)) {
                std::filesystem::last_write_time(cached, std::filesystem::file_time_type::clock::now(), ec);  // recently used
                m.fromCache = true;
                m.buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                return true;
            }
            log.Write("Navigation: the cached mesh " + cached.string() + " is not used (" + (why.empty() ? "it could not be installed" : why) +
                      "); the mesh is built again");
        }
    }
    m.fromCache = false;
    const float* verts = &vertices[0].x;
    const int* tris = triangles.data();

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = 1 * cfg.ch;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    cfg.bmin[1] -= 1;
    cfg.bmax[1] += s.agentHeight + 1;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0 || static_cast<int64_t>(cfg.width) * cfg.height > 16000ll * 16000ll) {
        log.Write(fmt::format("Navigation: a {} x {} cell grid is out of reach; no mesh is built", cfg.width, cfg.height));
        return false;
    }

    rcContext ctx(false);
    RecastPtr<rcHeightfield> hf{rcAllocHeightfield(), rcFreeHeightField};
    RecastPtr<rcCompactHeightfield> chf{rcAllocCompactHeightfield(), rcFreeCompactHeightfield};
    RecastPtr<rcContourSet> cset{rcAllocContourSet(), rcFreeContourSet};
    RecastPtr<rcPolyMesh> pmesh{rcAllocPolyMesh(), rcFreePolyMesh};
    RecastPtr<rcPolyMeshDetail> dmesh{rcAllocPolyMeshDetail(), rcFreePolyMeshDetail};
    auto fail = [&](const char* stage) {
        log.Write(std::string("Navigation: Recast failed at ") + stage + " for scene '" + scene().name() + "'; the mesh is unchanged");
        return false;
    };
    if (!hf.p || !rcCreateHeightfield(&ctx, *hf.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("the heightfield");
    std::vector<unsigned char> areas(nt, 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris, nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, tris, areas.data(), nt, *hf.p, cfg.walkableClimb))
        return fail("rasterizing");
    areas = {};
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf.p);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf.p);
    if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p, *chf.p))
        return fail("the compact heightfield");
    hf.Reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p)) return fail("eroding");
    if (!rcBuildDistanceField(&ctx, *chf.p)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("the regions");
    if (!cset.p || !rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset.p))
        return fail("the contours");
    if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset.p, cfg.maxVertsPerPoly, *pmesh.p)) return fail("the polygons");
    cset.Reset();
    if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh.p, *chf.p, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh.p))
        return fail("the detail mesh");
    chf.Reset();
    if (pmesh.p->npolys == 0) {
        log.Write("Navigation: scene '" + scene().name() + "' has no walkable surface; the mesh is unchanged");
        return false;
    }
    if (pmesh.p->nverts >= 0xffff) return fail("the vertex count (over 65535)");
    for (int i = 0; i < pmesh.p->npolys; ++i)
        pmesh.p->flags[i] = pmesh.p->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = pmesh.p->verts;
    p.vertCount = pmesh.p->nverts;
    p.polys = pmesh.p->polys;
    p.polyAreas = pmesh.p->areas;
    p.polyFlags = pmesh.p->flags;
    p.polyCount = pmesh.p->npolys;
    p.nvp = pmesh.p->nvp;
    p.detailMeshes = dmesh.p->meshes;
    p.detailVerts = dmesh.p->verts;
    p.detailVertsCount = dmesh.p->nverts;
    p.detailTris = dmesh.p->tris;
    p.detailTriCount = dmesh.p->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    rcVcopy(p.bmin, pmesh.p->bmin);
    rcVcopy(p.bmax, pmesh.p->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return fail("the Detour data");
    pmesh.Reset();
    dmesh.Reset();
    std::string why;
    if (WriteNavMeshFile(cached, data, size, key, why))
        PruneNavMeshCache(cached, kCachedMeshes);
    else
        log.Write("Navigation: the mesh could not be cached at " + cached.string() + ": " + why);
    if (!m.InstallTile(data, size)) return fail("installing the tile");
    m.buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return true;
}

bool NavMesh::SaveBaked(const std::filesystem::path& file) const {
    Impl& m = *impl_;
    Log& log = scene().engine().log;
    const dtMeshTile* tile = m.mesh && m.tile ? m.mesh->getTileByRef(m.tile) : nullptr;
    if (!tile || !tile->data) {
        log.Write("Navigation: there is no mesh to save to " + file.string());
        return false;
    }
    std::string why;
    if (!WriteNavMeshFile(file, tile->data, tile->dataSize, 0, why)) {
        log.Write("Navigation: the mesh could not be written to " + file.string() + ": " + why);
        return false;
    }
    return true;
}

bool NavMesh::LoadBaked(const std::filesystem::path& file) {
    Log& log = scene().engine().log;
    const auto start = std::chrono::steady_clock::now();
    unsigned char* data = nullptr;
    int size = 0;
    std::string why;
    if (!ReadNavMeshFile(file, 0, data, size, why)) {
        log.Write("Navigation: " + file.string() + " is not a baked navigation mesh this game can use: " + why);
        return false;
    }
    if (!impl_->InstallTile(data, size)) {
        log.Write("Navigation: the baked mesh " + file.string() + " could not be installed");
        return false;
    }
    impl_->buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return true;
}

bool NavMesh::hasMesh() const { return impl_->tile != 0; }
int NavMesh::polygonCount() const { return impl_->tile ? impl_->polygons : 0; }
double NavMesh::lastBuildMilliseconds() const { return impl_->buildMs; }
bool NavMesh::lastBuildFromCache() const { return impl_->fromCache; }
size_t NavMesh::agentCount() const { return impl_->agents.size(); }
size_t NavMesh::obstacleCount() const { return impl_->obstacles.size(); }

bool NavMesh::SamplePosition(const Vec3& position, float maxDistance, Vec3& onMesh) const {
    if (!(maxDistance > 0)) return false;
    dtPolyRef ref;
    Vec3 nearest;
    if (!impl_->FindNearest(position, Vec3(maxDistance), ref, nearest)) return false;
    nearest = impl_->Feet(nearest);
    if (glm::length(nearest - position) > maxDistance) return false;
    onMesh = nearest;
    return true;
}

bool NavMesh::CalculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
    corners.clear();
    Impl& m = *impl_;
    dtPolyRef a, b;
    Vec3 pa, pb;
    const Vec3 ext(2, 4, 2);
    if (!m.FindNearest(from, ext, a, pa) || !m.FindNearest(to, ext, b, pb)) return false;
    dtPolyRef path[512];
    int n = 0;
    if (dtStatusFailed(m.query->findPath(a, b, Fv(pa), Fv(pb), &m.filter, path, &n, 512)) || n == 0) return false;
    Vec3 end = pb;
    if (path[n - 1] != b) m.query->closestPointOnPoly(path[n - 1], Fv(pb), &end.x, nullptr);
    float straight[512 * 3];
    int ns = 0;
    if (dtStatusFailed(m.query->findStraightPath(Fv(pa), Fv(end), path, n, straight, nullptr, nullptr, &ns, 512))) return false;
    for (int i = 0; i < ns; ++i) corners.push_back(m.Feet(Vf(straight + 3 * i)));
    return true;
}

void NavMesh::AddAgent(NavMeshAgent& agent) {
    Impl& m = *impl_;
    AgentSlot& a = *m.agentSlots.Acquire();
    a.agent = &agent;
    a.object = &agent.gameObject();
    agent.slot_ = &a;
    agent.mesh_ = this;
    m.agents.push_back(&a);
    ++m.agentsVersion;
    if (m.crowd) m.Place(a, a.object->position());
}

void NavMesh::RemoveAgent(NavMeshAgent& agent) {
    Impl& m = *impl_;
    AgentSlot* a = agent.slot_;
    if (!a) return;
    m.Unplace(*a);
    ++m.agentsVersion;
    agent.slot_ = nullptr;
    agent.mesh_ = nullptr;
    auto it = std::find(m.agents.begin(), m.agents.end(), a);
    if (it != m.agents.end()) {
        std::swap(*it, m.agents.back());
        m.agents.pop_back();
        m.agentSlots.Release(a);
    }
}

void NavMesh::AddObstacle(NavMeshObstacle& obstacle) {
    ObstacleSlot& o = *impl_->obstacleSlots.Acquire();
    o.obstacle = &obstacle;
    o.object = &obstacle.gameObject();
    obstacle.slot_ = &o;
    obstacle.mesh_ = this;
    impl_->obstacles.push_back(&o);
    if (impl_->crowd) impl_->UpdateObstacle(o);
}

void NavMesh::RemoveObstacle(NavMeshObstacle& obstacle) {
    Impl& m = *impl_;
    ObstacleSlot* o = obstacle.slot_;
    if (!o) return;
    if (m.crowd && o->crowdIndex >= 0) m.crowd->removeAgent(o->crowdIndex);
    obstacle.slot_ = nullptr;
    obstacle.mesh_ = nullptr;
    auto it = std::find(m.obstacles.begin(), m.obstacles.end(), o);
    if (it != m.obstacles.end()) {
        std::swap(*it, m.obstacles.back());
        m.obstacles.pop_back();
        m.obstacleSlots.Release(o);
    }
}

void NavMesh::OnSceneEnd() {}

// Parts agents that stand in each other, after the crowd moved them: every pair of bodies
// closer than their radii allow is pushed apart, a walking agent giving way to a stopped one or
// an obstacle (which never move), agents on one spot along a direction drawn from the pair.
// Up to three passes; a push is capped at a radius a frame and kept on the mesh.
//
// After the first pass, a pair can stand in each other only where one of the two moved in the
// pass before or the pair met then (nothing else changed). When few bodies did either, as in a
// spread-out horde, a body that did neither reads only the cells where something moved; every
// pair that meets is met in the same order as by a full walk.
//
// A crowd packed close (a horde that has caught up with the player) is looked up by a table of
// its cells instead of the hashed chains, with the same pairs in the same order. The pushed
// agents' corridors follow through CorridorMover, the same moves as movePosition's.
void Separation::Run(dtCrowd& crowd, dtNavMeshQuery& query, const dtQueryFilter& filter) {
    const int n = static_cast<int>(bodies.size());
    if (n < 2) return;
    float widest = 0;
    for (const Body& b : bodies) widest = std::max(widest, b.radius);
    cell = std::max(2 * widest, 0.01f);
    size_t buckets = 64;
    while (buckets < 2 * static_cast<size_t>(n)) buckets *= 2;
    next.resize(n);
    cells.resize(n);
    stir.assign(n, 0);
    pushed.clear();
    pushed.reserve(n);
    byCell.resize(n);
    auto cellOf = [&](const Vec3& p) { return glm::ivec2(std::floor(p.x / cell), std::floor(p.z / cell)); };
    auto bucket = [&](glm::ivec2 c) {
        return (static_cast<uint32_t>(c.x) * 73856093u ^ static_cast<uint32_t>(c.y) * 19349663u) & (buckets - 1);
    };
    // Who gives way: a walking agent to anything, a stopped agent to an obstacle.
    auto rank = [](const Body& b) { return b.movable ? 2 : b.agent ? 1 : 0; };
    // Bodies a = bodies[i] and bodies[j] (i < j) closer than their radii allow are pushed apart (a
    // pass meets every such pair once, and each body sums its pushes in the order its pairs are
    // met); with `track` both note that they met.
    auto meet = [&](Body& a, int i, int j, auto track) {
        Body& b = bodies[j];
        const float reach = a.radius + b.radius;
        Vec3 d = a.position - b.position;
        d.y = 0;
        const float d2 = glm::dot(d, d);
        if (d2 >= reach * reach) return;
        const int ra = rank(a), rb = rank(b);
        if (ra == 0 && rb == 0) return;
        if constexpr (decltype(track)::value) {
            stir[i] |= kMet;
            stir[j] |= kMet;
        }
        const float dist = std::sqrt(d2);
        if (dist > 1e-4f) {
            d /= dist;
        } else {
            const float angle = 2.3999632f * static_cast<float>(i * 31 + j);  // golden angle steps
            d = Vec3(std::cos(angle), 0, std::sin(angle));
        }
        const float share = ra == rb ? 0.5f : 1.0f;
        const Vec3 push = d * ((reach - dist) * share);
        if (ra >= rb) a.push += push;
        if (rb >= ra) b.push -= push;
    };
    // A pass walks every body's cells; with `track` it also keeps who moved or met another, and
    // after a pass in which few did, a body that did neither reads only the cells where one moved.
    int stirred = n;      // bodies that moved or met another in the pass before
    bool chains = false;  // the chains hold every body in the cell it has now
    glm::ivec2 low{0}, high{0};  // every body's cell lies within these (from the first pass on)
    auto pass = [&](auto track, int number) {
        constexpr bool kTrack = decltype(track)::value;
        // A tracked crowd (mostly apart) keeps to the chains; an untracked one is looked up by
        // table when it stands packed together (a gathered horde).
        if (number == 0 && kTrack) {
            for (int i = 0; i < n; ++i) cells[i] = cellOf(bodies[i].position);
        } else if (number == 0) {
            low = high = cells[0] = cellOf(bodies[0].position);
            for (int i = 1; i < n; ++i) {
                const glm::ivec2 c = cellOf(bodies[i].position);
                low = glm::min(low, c);
                high = glm::max(high, c);
                cells[i] = c;
            }
        } else {
            for (int i : pushed) {
                const glm::ivec2 c = cellOf(bodies[i].position);
                chains = chains && c == cells[i];
                if constexpr (!kTrack) {
                    low = glm::min(low, c);
                    high = glm::max(high, c);
                }
                cells[i] = c;
            }
        }
        pushed.clear();
        // Few stirred: the buckets holding a body that moved, and those of the cells around it.
        const bool few = kTrack && number > 0 && stirred * 8 <= n;
        // Untracked and packed together (a gathered horde): the bodies sorted by cell into one
        // array, with where they stand beside them, so that a body reads its nine cells' bodies
        // alone (the chains' buckets hold other cells' bodies too).
        const bool packed = !kTrack && SortByCell(low, high);
        if (!packed && !chains) {
            // Each chain lists its bodies from the highest index down, so a body meets only the
            // later ones by walking a chain until it reaches its own index. They are made again
            // only when a body pushed in the pass before left its cell.
            cellHead.assign(buckets, -1);
            for (int i = 0; i < n; ++i) {
                const uint32_t h = bucket(cells[i]);
                next[i] = cellHead[h];
                cellHead[h] = i;
            }
            chains = true;
        }
        if (few) {
            moved.assign(buckets, 0);
            for (int i = 0; i < n; ++i)
                if (stir[i] & kMoved)
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dx = -1; dx <= 1; ++dx)
                            moved[bucket(cells[i] + glm::ivec2(dx, dz))] |= dx == 0 && dz == 0 ? kInCell : kNearCell;
        }
        for (Body& b : bodies) b.push = Vec3(0);
        if (packed) {
            // The same pairs in the same order as the chains give: cells row by row, each cell's
            // bodies from the highest index down to the body's own. The three cells of a row lie
            // side by side in byCell, and are read as one run (skipping the lower indices).
            for (int i = 0; i < n; ++i) {
                Body& a = bodies[i];
                const float ax = a.position.x, az = a.position.z, ar = a.radius;
                const int home = (cells[i].y - cellLow.y) * cellRow + (cells[i].x - cellLow.x);
                for (int dz = -1; dz <= 1; ++dz) {
                    const int row = home + dz * cellRow;
                    for (int k = cellRun[row - 1], end = cellRun[row + 2]; k < end; ++k) {
                        const CellBody& b = byCell[k];
                        if (b.index <= i) continue;
                        const float reach = ar + b.radius;
                        const Vec3 d(ax - b.x, 0, az - b.z);
                        // A quick test on the copy before the pair is met as the chains meet it.
                        if (glm::dot(d, d) >= reach * reach) continue;
                        meet(a, i, b.index, track);
                    }
                }
            }
        } else {
            for (int i = 0; i < n; ++i) {
                Body& a = bodies[i];
                const glm::ivec2 home = cells[i];
                const bool settled = few && !(stir[i] & kStirred);
                if (settled && !moved[bucket(home)]) continue;  // nothing moved within its cells
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const glm::ivec2 c = home + glm::ivec2(dx, dz);
                        const uint32_t h = bucket(c);
                        if (settled && !(moved[h] & kInCell)) continue;
                        for (int j = cellHead[h]; j > i; j = next[j])
                            if (cells[j] == c) meet(a, i, j, track);
                    }
            }
        }
        bool any = false;
        stirred = 0;
        for (int i = 0; i < n; ++i) {
            Body& b = bodies[i];
            uint8_t now = 0;
            if constexpr (kTrack) now = stir[i] & kMet ? kStirred : 0;
            const float len = b.push == Vec3(0) ? 0.0f : glm::length(b.push);
            if (!(len < 1e-6f || !b.agent)) {
                if (len > b.radius) b.push *= b.radius / len;
                b.position += b.push;
                b.moved = any = true;
                now = kMoved | kStirred;
                pushed.push_back(i);
            }
            if constexpr (kTrack) {
                stir[i] = now;
                stirred += now != 0;
            }
        }
        return any;
    };
    // Tracked in a large crowd that was mostly apart when last tracked, and once a second anyway
    // (in a gathered horde, or a small crowd, the bookkeeping costs more than it saves).
    const bool track = n >= kTrackedBodies && (stirredWhenTracked * 8 <= n || ++framesUntracked >= 60);
    if (track) framesUntracked = 0;
    for (int number = 0; number < 3; ++number) {
        const bool any = track ? pass(std::true_type{}, number) : pass(std::false_type{}, number);
        if (number == 0 && track) stirredWhenTracked = stirred;
        if (!any) break;
    }
    polygons.Set(*query.getAttachedNavMesh());
    for (Body& b : bodies) {
        if (!b.moved) continue;
        dtCrowdAgent* ag = crowd.getEditableAgent(b.crowdIndex);
        mover.Move(ag->corridor, Fv(b.position), query, polygons, &filter);
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
}

bool Separation::SortByCell(glm::ivec2 low, glm::ivec2 high) {
    const int n = static_cast<int>(bodies.size());
    // A margin of one cell round the crowd, so that every body's nine cells lie in the table.
    const int64_t row = int64_t(high.x) - low.x + 3, rows = int64_t(high.y) - low.y + 3;
    if (row * rows > int64_t(kPackedCellsPerBody) * n) return false;
    cellLow = low - glm::ivec2(1);
    cellRow = static_cast<int>(row);
    const size_t table = static_cast<size_t>(row * rows);
    cellRun.assign(table + 1, 0);
    auto at = [&](int i) { return static_cast<size_t>((cells[i].y - cellLow.y) * cellRow + (cells[i].x - cellLow.x)); };
    for (int i = 0; i < n; ++i) ++cellRun[at(i)];
    for (size_t c = 1; c < table; ++c) cellRun[c] += cellRun[c - 1];
    cellRun[table] = n;
    // Filled from the back of each cell's run in rising index order: each run lists its bodies
    // from the highest index down, and cellRun[c] ends up at its first.
    for (int i = 0; i < n; ++i) {
        const Body& b = bodies[i];
        byCell[static_cast<size_t>(--cellRun[at(i)])] = {b.position.x, b.position.z, b.radius, i};
    }
    return true;
}

// After the frame's Update hooks: agents take their settings, the crowd moves, objects follow.
//
// From kHordeAgents agents on the crowd steers as a horde: a narrower neighbour search, fewer
// velocity samples, and those only for agents near the head camera (kNearViewer); the others
// follow their paths with separation. Before the crowd moves, agents that stand in each other
// are parted (Separation), so that a horde sent to one point does not heap up there.
void NavMesh::AfterUpdate(float dt) {
    Impl& m = *impl_;
    if (!m.crowd || dt <= 0) return;
    for (auto& op : m.obstacles) m.UpdateObstacle(*op);
    m.SetHorde(m.agents.size() >= kHordeAgents);
    const GameObject* viewer = m.horde ? m.Viewer() : nullptr;
    const Vec3 eye = viewer ? viewer->position() : Vec3(0);
    for (auto& ap : m.agents) {
        AgentSlot& a = *ap;
        NavMeshAgent& g = *a.agent;
        // Moved by code since the agent last placed it: the agent goes where the object is.
        const Vec3 at = a.object->position();
        if (a.crowdIndex >= 0 && glm::length(at - a.lastWritten) > 1e-3f) m.Place(a, at);
        dtCrowdAgent* ag = a.crowdIndex >= 0 ? m.crowd->getEditableAgent(a.crowdIndex) : nullptr;
        if (!ag || !ag->active) continue;
        float maxSpeed = g.isStopped ? 0.0f : std::max(g.speed, 0.0f);
        if (a.hasDestination && !a.arrived && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            const float left = m.Remaining(a);
            const float moving = glm::length(Vf(ag->vel));
            // Arrival: within the stopping distance (or this frame's stride) the target is dropped.
            if (left <= std::max({g.stoppingDistance, kArriveDistance, g.autoBraking ? 0.0f : moving * dt})) {
                a.arrived = true;
                m.crowd->resetMoveTarget(a.crowdIndex);
            } else {
                // Auto-braking: no faster than lets it stop at the stopping distance.
                if (g.autoBraking) {
                    const float room = std::max(left - g.stoppingDistance, 0.0f);
                    maxSpeed = std::min(maxSpeed, std::sqrt(2 * std::max(g.acceleration, 0.1f) * room) + 0.05f);
                }
                // Detour itself slows an agent within two radii of its path's end; undo that, so
                // the braking above (or none) decides.
                if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
                    const float slowDown = 2 * ag->params.radius;
                    const float* end = &ag->cornerVerts[(ag->ncorners - 1) * 3];
                    const float toEnd = std::sqrt(dtVdist2DSqr(ag->npos, end));
                    if (toEnd < slowDown) maxSpeed *= slowDown / std::max(toEnd, slowDown / 50);
                }
            }
        }
        if (g.isStopped && !a.stoppedApplied) {
            dtVset(ag->vel, 0, 0, 0);
            dtVset(ag->dvel, 0, 0, 0);
            dtVset(ag->nvel, 0, 0, 0);
        }
        a.stoppedApplied = g.isStopped;
        maxSpeed = Held(maxSpeed, 0, kMaxAgentSpeed);
        if (viewer) {
            Vec3 d = Vf(ag->npos) - eye;
            d.y = 0;
            const float d2 = glm::dot(d, d);
            if (a.nearViewer && d2 > kFarFromViewer * kFarFromViewer) a.nearViewer = false;
            if (!a.nearViewer && d2 < kNearViewer * kNearViewer) a.nearViewer = true;
        } else {
            a.nearViewer = true;
        }
        // A whole path (to the destination itself) within one polygon stays one while the crowd
        // updates: no new path is planned for it this frame.
        a.onePolygonPath = ag->targetState == DT_CROWDAGENT_TARGET_VALID && !ag->targetReplan &&
                           ag->corridor.getPathCount() == 1 && ag->corridor.getLastPoly() == ag->targetRef;
        const dtCrowdAgentParams wanted = m.AgentParams(a);
        if (ag->params.maxSpeed != maxSpeed || ag->params.updateFlags != wanted.updateFlags ||
            g.acceleration != a.appliedAcceleration || g.radius != a.appliedRadius || g.height != a.appliedHeight) {
            dtCrowdAgentParams p = wanted;
            p.maxSpeed = maxSpeed;
            m.crowd->updateAgentParameters(a.crowdIndex, &p);
            a.appliedAcceleration = g.acceleration;
            a.appliedRadius = g.radius;
            a.appliedHeight = g.height;
        }
    }

    // A horde steps through our own crowd update (its neighbour search is most of a dense
    // horde's cost in Detour's); smaller crowds, and meshes with off-mesh links, through Detour's.
    const bool own = m.horde && !m.offMeshLinks && m.hordeCrowd.ready();
    if (own != m.hordeStepping) {
        HordeCrowd::RequeueWaiting(*m.crowd);
        if (!own) m.hordeCrowd.Settle(*m.crowd, *m.query);
        m.hordeStepping = own;
    }
    if (own)
        m.hordeCrowd.Update(*m.crowd, *m.query, dt);
    else
        m.crowd->update(dt, nullptr);

    // Held in place: the crowd's push-apart pass does not move a stopped agent (only the
    // separation below does, out of another that stands in it).
    Separation& sep = m.separation;
    sep.bodies.clear();
    for (auto& ap : m.agents) {
        AgentSlot& a = *ap;
        const dtCrowdAgent* ag = m.CrowdAgent(a);
        if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
        if (a.agent->isStopped) {
            dtCrowdAgent* held = m.crowd->getEditableAgent(a.crowdIndex);
            held->corridor.movePosition(Fv(a.lastWritten), m.query, &m.filter);
            dtVcopy(held->npos, held->corridor.getPos());
        }
        sep.bodies.push_back({Vf(ag->npos), ag->params.radius, a.crowdIndex, !a.agent->isStopped, &a, Vec3(0), false});
    }
    for (auto& op : m.obstacles)
        if (op->crowdIndex >= 0)
            if (const dtCrowdAgent* ag = m.crowd->getAgent(op->crowdIndex); ag && ag->state == DT_CROWDAGENT_STATE_WALKING)
                sep.bodies.push_back({Vf(ag->npos), ag->params.radius, op->crowdIndex, false, nullptr, Vec3(0), false});
    sep.Run(*m.crowd, *m.query, m.filter);

    for (auto& ap : m.agents) {
        AgentSlot& a = *ap;
        const dtCrowdAgent* ag = m.CrowdAgent(a);
        if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
        NavMeshAgent& g = *a.agent;
        const Vec3 p = m.Feet(Vf(ag->npos));
        const bool moved = p != a.lastWritten;
        a.lastWritten = p;
        // Turn toward the way it walks, at most angularSpeed degrees this frame.
        Quat turned;
        bool turns = false;
        if (!g.isStopped) {
            const Vec3 v = Vf(ag->vel);
            if (v.x * v.x + v.z * v.z > 1e-4f && g.angularSpeed > 0) {
                turned = a.turn.Toward(a.object->rotation(), v, g.angularSpeed * dt);
                turns = true;
            }
        }
        // One change for both: the object (and so its colliders) is marked moved once.
        if (moved || turns) a.object->SetPose(moved ? &p : nullptr, turns ? &turned : nullptr);
    }
}

// --- Debug drawing ---------------------------------------------------------------------------------

void NavMesh::DebugDrawMesh(DebugDraw& d) const {
    const Impl& m = *impl_;
    const dtMeshTile* tile = m.mesh && m.tile ? m.mesh->getTileByRef(m.tile) : nullptr;
    if (!tile || !tile->header) return;
    const Color edge{0, 0.6f, 1, 1};
    d.Begin(DebugPrimitive::Lines);
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& poly = tile->polys[i];
        if (poly.getType() != DT_POLYTYPE_GROUND) continue;
        for (int k = 0; k < poly.vertCount; ++k) {
            d.Vertex(Vf(&tile->verts[poly.verts[k] * 3]), edge);
            d.Vertex(Vf(&tile->verts[poly.verts[(k + 1) % poly.vertCount] * 3]), edge);
        }
    }
    const Color path{1, 1, 0, 1};
    for (const auto& a : m.agents) {
        const dtCrowdAgent* ag = m.CrowdAgent(*a);
        if (!ag) continue;
        Vec3 at = Vf(ag->npos);
        for (int i = 0; i < ag->ncorners; ++i) {
            const Vec3 c = Vf(&ag->cornerVerts[3 * i]);
            d.Vertex(at, path);
            d.Vertex(c, path);
            at = c;
        }
    }
    d.End();
}

}  // namespace vr
