// Physics and navigation: our engine layer against the same work done with bare Bullet and
// Recast/Detour in this one program. Pairs of benchmarks share a name: BM_Ours_X and BM_Bare_X.
//
//   ray casts against 1000 box colliders (2 m sight rays and 30 m gaze rays)
//   trigger reports per physics step with 500 volumes, each holding one solid collider
//   agent updates for 100, 300 and 1000 agents walking over a 100 x 100 m level
//   the navigation mesh build of a 200 x 200 m level with 400 crates
//   the velocity sampling of 500 agents packed in a horde (6 neighbours and 4 mesh edges each),
//     with the horde's pattern (arg 0) and Detour's default (arg 1)

#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <LinearMath/btAlignedAllocator.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include <DetourObstacleAvoidance.h>

#include "platform/navigation/HordeAvoidance.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshInternal.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/support/TestEngine.h"

using namespace vr;

// Every allocation of the program (and of Bullet's and Detour's own allocators) is counted, so
// each benchmark can show what its loop allocates.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static size_t gAllocations = 0;
// Stands in for malloc in both libraries. A request for 0 bytes is raised to 1, because malloc(0)
// may return null and a caller would take that for a failure. Failure itself comes back as null
// here, where operator new below throws instead.
static void* CountedAlloc(size_t size) {
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
// Detour passes a hint about how long the block will live. malloc has no use for it, so this drops
// it to fit the callback's signature.
static void* CountedDetourAlloc(size_t size, dtAllocHint) { return CountedAlloc(size); }
// The initialiser of this constant does the work, so both libraries are switched over before main
// starts. The allocator and std::free must go in as a pair and before a benchmark takes memory
// from either library, or a block could be released by a function that does not match the one that
// made it.
static const bool gAllocatorsSet = [] {
    btAlignedAllocSetCustom(CountedAlloc, std::free);
    dtAllocSetCustom(CountedDetourAlloc, std::free);
    return true;
}();
// Replacing the global operator also catches the containers and smart pointers, and new[], whose
// default form calls this one. The count goes up before malloc is tried, so a failed request is
// counted too.
void* operator new(size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Both forms of delete go to std::free because operator new takes its memory from malloc. The
// sized form ignores the size, and the two must change together with operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Allocations per iteration of the timed loop, as a counter.
struct AllocationMeter {
    benchmark::State& state;
    // The count is taken when the meter is constructed, so a benchmark declares it after its setup
    // and right before the loop. Whatever is allocated between that point and the end of the
    // function is charged to the loop.
    size_t start = gAllocations;
    explicit AllocationMeter(benchmark::State& s) : state(s) {}
    // Runs when the benchmark function returns, before the locals declared ahead of the meter are
    // destroyed, so their teardown is not counted. The lower bound of 1 avoids a division by zero
    // when no iteration ran. 300 allocations over 100 iterations show as 3.
    ~AllocationMeter() {
        state.counters["allocs/iter"] = static_cast<double>(gAllocations - start) / std::max<double>(state.iterations(), 1);
    }
};

// --- Ray casts ---------------------------------------------------------------------------------------

struct RayScene {
    std::vector<Vec3> boxes;    // centres of 1 m boxes over 100 x 100 m
    std::vector<Vec3> origins;  // ray origins and directions, 1024 of each
    std::vector<Vec3> dirs;
    // The fixed seed gives the same boxes and rays in each run of the program. The boxes are drawn
    // first from the one generator, so a different number of boxes would also change all the rays.
    // Rays start at height 0.5 and run level, through the middle of boxes that reach from 0 to 1,
    // and each direction has length 1, so a length in metres can be applied to it directly.
    RayScene() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-50, 50), ang(0, 6.2831853f);
        for (int i = 0; i < 1000; ++i) boxes.emplace_back(pos(rng), 0.5f, pos(rng));
        for (int i = 0; i < 1024; ++i) {
            origins.emplace_back(pos(rng), 0.5f, pos(rng));
            const float a = ang(rng);
            dirs.emplace_back(std::sin(a), 0, std::cos(a));
        }
    }
};

// Built on the first call and then shared, so our benchmarks and the Bullet ones see identical
// boxes and rays. The benchmarks go through the boxes during setup, which keeps the building out
// of the timed loop.
const RayScene& Rays() {
    static RayScene s;
    return s;
}

void BM_Ours_Raycast(benchmark::State& state) {
    const float length = static_cast<float>(state.range(0));
    test::TestEngine t;
    t.LoadScene(R"({"objects": []})");
    for (const Vec3& p : Rays().boxes) {
        GameObject* o = t.scene().CreateObject("Box");
        o->SetPosition(p);
        o->layer = 11;
        o->AddComponent<BoxCollider>();
    }
    // Runs before the meter is made, so the time and the allocations of this first step with 1000
    // new colliders stay out of the figures.
    t.Run(1, 0.02f);
    size_t i = 0, hits = 0;
    RaycastHit hit;
    AllocationMeter meter(state);
    for (auto _ : state) {
        // Walks through the 1024 rays and starts again: i = 1023 gives 1023, i = 1024 gives 0. The
        // mask works as a remainder because 1024 is a power of two, so the number of rays in
        // RayScene must change together with it.
        const size_t k = i++ & 1023;
        // 2048 is 1 << 11, the bit of the layer the boxes were put on above. If one of the two
        // changes without the other, the rays no longer look for these boxes.
        hits += Raycast(t.scene(), Rays().origins[k], Rays().dirs[k], hit, length, 2048);
    }
    state.SetItemsProcessed(state.iterations());
    // The share of rays that met a box. The Bullet benchmark reports the same figure, so a clear
    // difference between the two shows that they are not doing the same work and their times
    // cannot be compared.
    state.counters["hit%"] = 100.0 * hits / std::max<size_t>(state.iterations(), 1);
}
BENCHMARK(BM_Ours_Raycast)->Arg(2)->Arg(30);

// The ray benchmarks' boxes in a bare Bullet collision world, for the comparison with ours.
struct BareBoxWorld {
    // The order of the members matters. The world keeps pointers to the configuration, the
    // dispatcher and the broadphase, so they are declared before it and destroyed after it. The
    // one shape, given by its half extents, serves all the objects.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    BareBoxWorld() {
        for (const Vec3& p : Rays().boxes) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&shape);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addCollisionObject(o.get());
            objects.push_back(std::move(o));
        }
    }
    // The world holds plain pointers to the objects, and the vector that owns them is declared
    // last and so destroyed first. Without this loop the world's own destructor would go through
    // objects that are already gone.
    ~BareBoxWorld() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

void BM_Bare_Raycast(benchmark::State& state) {
    const float length = static_cast<float>(state.range(0));
    BareBoxWorld bare;
    btCollisionWorld& world = bare.world;
    size_t i = 0, hits = 0;
    AllocationMeter meter(state);
    for (auto _ : state) {
        const size_t k = i++ & 1023;
        // Bullet takes the two end points of a ray, so the direction is stretched by the length: a
        // 30 m ray from x = 10 along +x ends at x = 40.
        const Vec3 o = Rays().origins[k], e = o + Rays().dirs[k] * length;
        btVector3 from(o.x, o.y, o.z), to(e.x, e.y, e.z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit%"] = 100.0 * hits / std::max<size_t>(state.iterations(), 1);
}
BENCHMARK(BM_Bare_Raycast)->Arg(2)->Arg(30);

// The enemies' pattern: each turns (moves its own object), then casts its 2 m sight ray.
void BM_Ours_TurnThenRaycast(benchmark::State& state) {
    test::TestEngine t;
    t.LoadScene(R"({"objects": []})");
    std::vector<GameObject*> boxes;
    for (const Vec3& p : Rays().boxes) {
        GameObject* o = t.scene().CreateObject("Box");
        o->SetPosition(p);
        o->layer = 11;
        o->AddComponent<BoxCollider>();
        boxes.push_back(o);
    }
    t.Run(1, 0.02f);
    size_t i = 0, hits = 0;
    RaycastHit hit;
    AllocationMeter meter(state);
    for (auto _ : state) {
        const size_t k = i++ & 1023;
        // There are 1024 ray numbers but 1000 boxes, so numbers 1000 to 1023 come back to boxes 0
        // to 23, which get a second turn in each round.
        GameObject* self = boxes[k % boxes.size()];
        // i has already been advanced, so the first pass turns box 0 to 1 degree. The angle is set
        // outright and not added to the last one, and a box gets a different angle when its next
        // turn comes, so the object really changes before each cast.
        self->SetRotation(EulerDegrees(0, static_cast<float>(i % 360), 0));
        hits += Raycast(t.scene(), self->position() + Vec3(0, 1.5f, 0), self->forward(), hit, 2, 2048);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Ours_TurnThenRaycast);

void BM_Bare_TurnThenRaycast(benchmark::State& state) {
    BareBoxWorld bare;
    btCollisionWorld& world = bare.world;
    auto& objects = bare.objects;
    size_t i = 0, hits = 0;
    AllocationMeter meter(state);
    for (auto _ : state) {
        const size_t k = i++ & 1023;
        btCollisionObject* self = objects[k % objects.size()].get();
        btTransform xf = self->getWorldTransform();
        xf.setRotation(btQuaternion(btVector3(0, 1, 0), glm::radians(static_cast<float>(i % 360))));
        self->setWorldTransform(xf);
        // setWorldTransform changes the object alone, while the broadphase still holds its old
        // bounds. The ray test picks its candidates by those bounds, so they are refreshed first,
        // as a turned box needs a wider one: 1 m across at 0 degrees, about 1.41 m at 45.
        world.updateSingleAabb(self);
        // Starting 1.5 m above the centre keeps the ray clear of the box that casts it: a centre
        // at 0.5 puts the ray at 2.0, over a top at 1.0. Column 2 of the basis is the object's own
        // z axis, so the ray follows the turn just made.
        const btVector3 from = xf.getOrigin() + btVector3(0, 1.5f, 0);
        const btVector3 to = from + xf.getBasis().getColumn(2) * 2;
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Bare_TurnThenRaycast);

// --- Trigger reports ---------------------------------------------------------------------------------

// 500 volumes of 2 m on a 10 m grid, each with a 1 m solid box inside it; range(0) of the solid
// boxes are moved a little every step (objects moved by code).
constexpr int kVolumes = 500;

// Fills rows of 25 along x, then steps along z: volume 30 stands at (50, 0, 10). With 10 m between
// centres and volumes 2 m wide, a volume can reach its own solid box but no neighbour's.
Vec3 VolumeAt(int i) { return Vec3((i % 25) * 10.0f, 0, (i / 25) * 10.0f); }

void BM_Ours_TriggerStep(benchmark::State& state) {
    const int moving = static_cast<int>(state.range(0));
    test::TestEngine t;
    t.LoadScene(R"({"objects": []})");
    std::vector<GameObject*> solids;
    for (int i = 0; i < kVolumes; ++i) {
        GameObject* v = t.scene().CreateObject("Volume");
        v->SetPosition(VolumeAt(i));
        v->AddComponent<BoxCollider>()->isTrigger = true;
        v->GetComponent<BoxCollider>()->size = Vec3(2);
        GameObject* s = t.scene().CreateObject("Solid");
        s->SetPosition(VolumeAt(i));
        s->AddComponent<BoxCollider>();
        solids.push_back(s);
    }
    PhysicsWorld& world = *PhysicsWorld::Of(t.scene());
    // A first step before the meter starts, so the work of taking in the 1000 new colliders does
    // not weigh on the measured steps.
    world.PhysicsStep(0.02f);
    int frame = 0;
    AllocationMeter meter(state);
    for (auto _ : state) {
        // Moves the solids to -0.1 and +0.1 m by turns, so from the second step on each one shifts
        // by 0.2 m. Its edge gets to 0.6 m from the volume's centre at most, inside the volume's 1
        // m, so the pairs last and what is timed is keeping them up, not entering and leaving.
        const float dx = (frame++ & 1) ? 0.1f : -0.1f;
        for (int i = 0; i < moving; ++i) solids[i]->SetPosition(VolumeAt(i) + Vec3(dx, 0, 0));
        world.PhysicsStep(0.02f);
    }
    state.counters["reports/step"] = static_cast<double>(world.reportsLastStep());
    state.SetItemsProcessed(state.iterations() * kVolumes);
}
BENCHMARK(BM_Ours_TriggerStep)->Arg(0)->Arg(kVolumes);

// The bare library doing the same: the pairs' narrow phase each step, the touching pairs found,
// and the moved objects' transforms and boxes updated.
struct BareTriggerFilter : btOverlapFilterCallback {
    // Keeps a pair when at least one side is a volume, which its non-zero user index tells. Pairs
    // of two solids are dropped before they reach the narrow phase. The world stores the collision
    // object as the proxy's client object, which is what makes the cast valid.
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return static_cast<btCollisionObject*>(a->m_clientObject)->getUserIndex() ||
               static_cast<btCollisionObject*>(b->m_clientObject)->getUserIndex();
    }
};

void BM_Bare_TriggerStep(benchmark::State& state) {
    const int moving = static_cast<int>(state.range(0));
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    BareTriggerFilter filter;
    // The filter has to be in place before the first object is added, because the broadphase
    // already makes pairs while objects go in. The cache keeps just a pointer, so the filter must
    // live as long as pairs are being made.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    world.setForceUpdateAllAabbs(false);
    btBoxShape volumeShape(btVector3(1, 1, 1)), solidShape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btCollisionObject*> solids;
    for (int i = 0; i < kVolumes; ++i) {
        const Vec3 p = VolumeAt(i);
        for (int k = 0; k < 2; ++k) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(k == 0 ? &volumeShape : &solidShape);
            // Gives volumes 1 and solids 0. The 0 has to be written too: Bullet starts the index
            // at -1, which the filter would read as a volume.
            o->setUserIndex(k == 0);
            // Bullet skips a pair when both of its objects are inactive. This state keeps them
            // active though nothing here simulates them.
            o->setActivationState(DISABLE_DEACTIVATION);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addCollisionObject(o.get());
            if (k == 1) solids.push_back(o.get());
            objects.push_back(std::move(o));
        }
    }
    int frame = 0;
    size_t touching = 0;
    AllocationMeter meter(state);
    for (auto _ : state) {
        const float dx = (frame++ & 1) ? 0.1f : -0.1f;
        for (int i = 0; i < moving; ++i) {
            const Vec3 p = VolumeAt(i) + Vec3(dx, 0, 0);
            solids[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.updateSingleAabb(solids[i]);
        }
        // These two calls are the later part of Bullet's full collision pass, whose first part
        // recomputes bounds. Leaving that part out means a moved object must have had
        // updateSingleAabb called on it before this point, as the loop above does.
        world.computeOverlappingPairs();
        dispatcher.dispatchAllCollisionPairs(broadphase.getOverlappingPairCache(), world.getDispatchInfo(), &dispatcher);
        touching = 0;
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(m);
            // A manifold can hold points that are close but still apart, so its existence does not
            // prove a touch. A pair counts once a point's distance is at most 0.001, where
            // negative values mean overlap. Leaving the loop at the first such point counts pairs
            // and not points.
            for (int c = 0; c < mf->getNumContacts(); ++c)
                if (mf->getContactPoint(c).getDistance() <= 1e-3f) {
                    ++touching;
                    break;
                }
        }
        benchmark::DoNotOptimize(touching);
    }
    state.counters["reports/step"] = static_cast<double>(touching);
    state.SetItemsProcessed(state.iterations() * kVolumes);
    for (auto& o : objects) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_Bare_TriggerStep)->Arg(0)->Arg(kVolumes);

// --- Agents --------------------------------------------------------------------------------------------

// A 100 x 100 m floor with 30 crates; agents start spread over it and get new far destinations
// every 2 s (120 frames), the same ones in both benchmarks.
std::string AgentLevel() {
    // The text comes out the same on each call because the seed is fixed, so both agent benchmarks
    // walk the same level. The floor's top lies at height 0 and the crates stand on it. Centres
    // within 45 m and crates 3 m wide keep them at most 46.5 m out, inside the floor's edge at 50.
    std::string objects = R"({"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [100, 1, 100]}}]})";
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-45, 45);
    for (int i = 0; i < 30; ++i)
        objects += R"(, {"name": "Crate", "position": [)" + std::to_string(pos(rng)) + ", 1, " + std::to_string(pos(rng)) +
                   R"(], "components": [{"type": "BoxCollider", "fields": {"size": [3, 2, 3]}}]})";
    return R"({"objects": [)" + objects + "]}";
}

struct AgentPlan {
    std::vector<Vec3> starts;
    std::vector<std::vector<Vec3>> goals;  // per round of re-targeting
    // Two plans made for the same n are identical, which lets each benchmark build its own. Starts
    // are drawn before goals, so a different n changes the goals as well.
    explicit AgentPlan(int n) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(-45, 45);
        for (int i = 0; i < n; ++i) starts.emplace_back(pos(rng), 0, pos(rng));
        goals.resize(8);
        for (auto& round : goals)
            for (int i = 0; i < n; ++i) round.emplace_back(pos(rng), 0, pos(rng));
    }
};

void BM_Ours_Agents(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    test::TestEngine t;
    t.LoadScene(AgentLevel());
    AgentPlan plan(n);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < n; ++i) {
        GameObject* o = t.scene().CreateObject("Agent");
        o->SetPosition(plan.starts[i]);
        agents.push_back(o->AddComponent<NavMeshAgent>());
    }
    NavMesh& mesh = *NavMesh::Of(t.scene());
    int frame = 0;
    AllocationMeter meter(state);
    for (auto _ : state) {
        if (frame % 120 == 0) {
            // The eight rounds are reused in turn: frames 0 to 119 use round 0, frame 120 starts
            // round 1 and frame 960 is back at round 0. Frame 0 sets the first goals, so the
            // agents have somewhere to go from the first update.
            const auto& goals = plan.goals[(frame / 120) % plan.goals.size()];
            for (int i = 0; i < n; ++i) agents[i]->SetDestination(goals[i]);
        }
        // Calls the navigation update directly instead of running a whole engine frame, so physics
        // and the rest of the scene stay out of the time.
        mesh.AfterUpdate(1 / 60.0f);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Ours_Agents)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Bare_Agents(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    test::TestEngine t;  // only to build the same mesh
    t.LoadScene(AgentLevel());
    dtNavMesh* navmesh = NavMesh::Of(t.scene())->impl().mesh;
    dtNavMeshQuery* query = NavMesh::Of(t.scene())->impl().query;
    AgentPlan plan(n);
    dtCrowd* crowd = dtAllocCrowd();
    // Room for exactly n agents, with 0.5 as the largest radius an agent may have. The crowd works
    // on the mesh owned by the test engine, so the engine has to stay alive until the crowd is
    // freed.
    crowd->init(n, 0.5f, navmesh);
    dtQueryFilter filter;
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
        dtCrowdAgentParams p{};
        p.radius = 0.5f;
        p.height = 2;
        p.maxAcceleration = 8;
        p.maxSpeed = 3.5f;
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.separationWeight = 2;
        ids.push_back(crowd->addAgent(&plan.starts[i].x, &p));
    }
    int frame = 0;
    const float ext[3] = {2, 4, 2};
    AllocationMeter meter(state);
    for (auto _ : state) {
        if (frame % 120 == 0) {
            const auto& goals = plan.goals[(frame / 120) % plan.goals.size()];
            for (int i = 0; i < n; ++i) {
                dtPolyRef ref;
                float nearest[3];
                // The extents are half sizes, so the search covers 4 x 8 x 4 m round the goal. The
                // reference is 0 when no polygon lies there, and that agent then keeps the target
                // it had.
                query->findNearestPoly(&goals[i].x, ext, &filter, &ref, nearest);
                if (ref) crowd->requestMoveTarget(ids[i], ref, nearest);
            }
        }
        crowd->update(1 / 60.0f, nullptr);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * n);
    dtFreeCrowd(crowd);
}
BENCHMARK(BM_Bare_Agents)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// --- Navigation mesh build ---------------------------------------------------------------------------

// A 200 x 200 m floor and 400 crates of 2 x 2 x 2 m on a grid.
void BuildLevel(Scene& scene) {
    // The floor's top is at height 0 and the crates reach from 0 to 2. They form 20 rows of 20
    // from -95 to 95, so crate 21 stands at (-85, 1, -85).
    GameObject* floor = scene.CreateObject("Floor");
    floor->SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->size = Vec3(200, 1, 200);
    for (int i = 0; i < 400; ++i) {
        GameObject* c = scene.CreateObject("Crate");
        c->SetPosition(Vec3(-95 + (i % 20) * 10.0f, 1, -95 + (i / 20) * 10.0f));
        c->AddComponent<BoxCollider>()->size = Vec3(2, 2, 2);
    }
}

void BM_Ours_NavMeshBuild200m(benchmark::State& state) {
    test::TestEngine t;
    t.LoadScene(R"({"objects": []})");
    BuildLevel(t.scene());
    NavMesh& mesh = *NavMesh::Of(t.scene());
    for (auto _ : state) benchmark::DoNotOptimize(mesh.Build());
    state.counters["polygons"] = mesh.polygonCount();
}
BENCHMARK(BM_Ours_NavMeshBuild200m)->Unit(benchmark::kMillisecond);

// The same triangles (a box's 12 each) through the same Recast and Detour steps and settings.
void BM_Bare_NavMeshBuild200m(benchmark::State& state) {
    std::vector<float> verts;
    std::vector<int> tris;
    // Takes a centre and half extents. The bits of a corner's number choose its side: bit 0 for x,
    // bit 1 for y, bit 2 for z, so corner 5 is +x, -y, +z.
    auto box = [&](Vec3 c, Vec3 h) {
        const int base = static_cast<int>(verts.size() / 3);
        for (int i = 0; i < 8; ++i)
            verts.insert(verts.end(), {c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y), c.z + (i & 4 ? h.z : -h.z)});
        // The order of the corners decides which way a face points, and Recast judges walkable
        // ground by the upward part of that normal. Triangles 2, 7, 3 and 2, 6, 7 form the top and
        // face up; with two corners swapped, the top would count as unwalkable.
        const int f[12][3] = {{0, 1, 5}, {0, 5, 4}, {2, 7, 3}, {2, 6, 7}, {0, 4, 6}, {0, 6, 2},
                              {1, 3, 7}, {1, 7, 5}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
        for (auto& t : f) tris.insert(tris.end(), {base + t[0], base + t[1], base + t[2]});
    };
    box(Vec3(0, -0.5f, 0), Vec3(100, 0.5f, 100));
    for (int i = 0; i < 400; ++i) box(Vec3(-95 + (i % 20) * 10.0f, 1, -95 + (i / 20) * 10.0f), Vec3(1));
    const int nv = static_cast<int>(verts.size() / 3), nt = static_cast<int>(tris.size() / 3);
    int polygons = 0;
    for (auto _ : state) {
        // Several of these settings are in cells, not metres. With cells 0.3 wide and 0.2 high, a
        // height of 10 is 2 m, a climb of 2 is 0.4 m, a radius of 2 is 0.6 m and an edge of 40 is
        // 12 m. A change of cell size changes all of them.
        rcConfig cfg{};
        cfg.cs = 0.3f;
        cfg.ch = 0.2f;
        cfg.walkableSlopeAngle = 45;
        cfg.walkableHeight = 10;
        cfg.walkableClimb = 2;
        cfg.walkableRadius = 2;
        cfg.maxEdgeLen = 40;
        cfg.maxSimplificationError = 1.3f;
        cfg.minRegionArea = 64;
        cfg.mergeRegionArea = 400;
        cfg.maxVertsPerPoly = 6;
        cfg.detailSampleDist = 1.8f;
        cfg.detailSampleMaxError = 0.2f;
        rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
        // The geometry reaches from -1 to 2 in height, so the field covers -2 to 5. The 3 m on top
        // leave more than the 2 m of headroom an agent needs above the crates.
        cfg.bmin[1] -= 1;
        cfg.bmax[1] += 3;
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
        rcContext ctx(false);
        rcHeightfield* hf = rcAllocHeightfield();
        rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
        // Areas start at 0, which means unwalkable, and the next call marks the triangles flatter
        // than 45 degrees. The sides of the crates stay at 0 but are still rasterised, so they
        // block the way.
        std::vector<unsigned char> areas(nt, 0);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
        rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb);
        // The order of the filters counts. This one can make low obstacles walkable again, so it
        // comes before the two that take away ledges and places without headroom. All three must
        // be done before the compact field is built from the result.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
        rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
        // The regions are grown from this distance field, so it must be built after the erosion
        // has set the final walkable area and before rcBuildRegions.
        rcBuildDistanceField(&ctx, *chf);
        rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
        rcContourSet* cset = rcAllocContourSet();
        rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
        rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
        rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
        // Recast leaves the flags at 0, and Detour's default filter rejects a polygon that has no
        // flag bit set.
        for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;
        dtNavMeshCreateParams p{};
        // The parameters borrow the arrays of the two Recast meshes. dtCreateNavMeshData copies
        // them into a block of its own, so the meshes may be freed after that call but not before.
        p.verts = pmesh->verts;
        p.vertCount = pmesh->nverts;
        p.polys = pmesh->polys;
        p.polyAreas = pmesh->areas;
        p.polyFlags = pmesh->flags;
        p.polyCount = pmesh->npolys;
        p.nvp = pmesh->nvp;
        p.detailMeshes = dmesh->meshes;
        p.detailVerts = dmesh->verts;
        p.detailVertsCount = dmesh->nverts;
        p.detailTris = dmesh->tris;
        p.detailTriCount = dmesh->ntris;
        // These three are in metres, unlike the cell counts in cfg.
        p.walkableHeight = 2;
        p.walkableRadius = 0.5f;
        p.walkableClimb = 0.4f;
        rcVcopy(p.bmin, pmesh->bmin);
        rcVcopy(p.bmax, pmesh->bmax);
        p.cs = cfg.cs;
        p.ch = cfg.ch;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        dtCreateNavMeshData(&p, &data, &size);
        dtNavMesh* mesh = dtAllocNavMesh();
        // The flag hands the data block to the mesh, so dtFreeNavMesh releases it and it must not
        // be freed here as well.
        mesh->init(data, size, DT_TILE_FREE_DATA);
        polygons = pmesh->npolys;
        dtFreeNavMesh(mesh);
        rcFreePolyMeshDetail(dmesh);
        rcFreePolyMesh(pmesh);
        rcFreeContourSet(cset);
        rcFreeCompactHeightfield(chf);
        rcFreeHeightField(hf);
    }
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_Bare_NavMeshBuild200m)->Unit(benchmark::kMillisecond);

// --- Velocity sampling in a packed horde ---

struct SamplingAgent {
    float pos[3], vel[3], dvel[3];
    float circles[6][10];  // centre, radius, velocity, wanted velocity
    float segments[4][6];
};

// Agents 0.4 m wide walking at up to 3.5 m/s toward a point, each with its six neighbours
// 0.6 to 1.6 m off, and the walls of a hall about them.
std::vector<SamplingAgent> PackedHorde() {
    std::mt19937 rng(99);
    // Makes a new distribution for each number but draws from the one generator, so the horde
    // depends just on the seed and the order of the calls. Adding a draw changes the values that
    // follow it.
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<SamplingAgent> agents(500);
    for (SamplingAgent& a : agents) {
        a = SamplingAgent{{in(-10, 10), 0, in(-10, 10)}, {in(-1, 1), 0, in(0, 3)}, {in(-1, 1), 0, in(2, 3.5f)}, {}, {}};
        for (auto& c : a.circles) {
            const float angle = in(0, 6.283f), dist = in(0.6f, 1.6f);
            // The layout is what the samplers are given later: centre at 0, radius at 3, velocity
            // at 4 and wanted velocity at 7.
            const float v[10] = {a.pos[0] + dist * std::cos(angle), 0, a.pos[2] + dist * std::sin(angle), 0.4f,
                                 in(-1, 1), 0, in(0, 3), in(-1, 1), 0, in(2, 3.5f)};
            std::copy(v, v + 10, c);
        }
        for (int i = 0; i < 4; ++i) {
            // Two walls stand 3 m to each side, each 4 m long in z. For i = 0 the wall runs from 6
            // to 2 m behind the agent in z, for i = 1 from 2 to 6 m ahead, with a 4 m gap between
            // them.
            const float x = a.pos[0] + (i < 2 ? -3.0f : 3.0f), z = a.pos[2] + (i % 2 ? 4.0f : -4.0f);
            const float v[6] = {x, 0, z - 2, x, 0, z + 2};
            std::copy(v, v + 6, a.segments[i]);
        }
    }
    return agents;
}

dtObstacleAvoidanceParams SamplingParams(int64_t pattern) {
    // The last three numbers are directions, rings and refinement depth. In Detour's sampler a
    // pass tries up to directions x rings + 1 velocities, so the default costs at most (7 x 2 + 1)
    // x 5 = 75 and pattern 0 at most (5 x 2 + 1) x 2 = 22.
    dtObstacleAvoidanceParams p{0.4f, 2.0f, 0.75f, 0.75f, 2.5f, 2.5f, 33, 7, 2, 5};
    if (pattern == 0) {
        p.adaptiveDivs = 5;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 2;
    }
    return p;
}

// Runs one sampler over the same 500 agents per iteration. The results are added up and the sum is
// kept alive after the loop, so the compiler cannot drop the calls. Height is left out, as the
// agents move in the plane.
template <typename Sampler>
void SampleAll(benchmark::State& state, Sampler&& sample) {
    const std::vector<SamplingAgent> agents = PackedHorde();
    const dtObstacleAvoidanceParams params = SamplingParams(state.range(0));
    float sum = 0;
    for (auto _ : state)
        for (const SamplingAgent& a : agents) {
            float nvel[3];
            sample(a, params, nvel);
            sum += nvel[0] + nvel[2];
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * agents.size()));
}

void BM_Ours_HordeSampling(benchmark::State& state) {
    HordeAvoidance sampler;
    sampler.Init(6, 8);
    SampleAll(state, [&](const SamplingAgent& a, const dtObstacleAvoidanceParams& params, float* nvel) {
        sampler.Reset();
        for (const auto& c : a.circles) sampler.AddCircle(c, c[3], c + 4, c + 7);
        for (const auto& s : a.segments) sampler.AddSegment(s, s + 3);
        sampler.Sample(a.pos, 0.4f, 3.5f, a.vel, a.dvel, nvel, params);
    });
}
BENCHMARK(BM_Ours_HordeSampling)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Bare_HordeSampling(benchmark::State& state) {
    dtObstacleAvoidanceQuery* query = dtAllocObstacleAvoidanceQuery();
    query->init(6, 8);
    SampleAll(state, [&](const SamplingAgent& a, const dtObstacleAvoidanceParams& params, float* nvel) {
        // The query gathers obstacles until it is reset, so without this an agent would also avoid
        // those of the agents before it.
        query->reset();
        for (const auto& c : a.circles) query->addCircle(c, c[3], c + 4, c + 7);
        for (const auto& s : a.segments) query->addSegment(s, s + 3);
        query->sampleVelocityAdaptive(a.pos, 0.4f, 3.5f, a.vel, a.dvel, nvel, &params);
    });
    dtFreeObstacleAvoidanceQuery(query);
}
BENCHMARK(BM_Bare_HordeSampling)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
