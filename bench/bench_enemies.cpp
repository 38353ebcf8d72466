// The chase (bench/ChaseScene.h): one headless frame of 1/60 s with N enemies, everything
// included (physics steps and triggers, the enemies' updates and sight rays, the crowd,
// animation, sound timing, the gun). Measured like the other engines' runs: 60 frames to warm
// up, then 600 frames.
//
// Goals, each printed as goal_ratio (measured / goal; at most 1 is met):
//   - BM_ChaseFrame/Zombie/1000: a third of a peer engine's frame on this machine (Godot 3.2
//     headless doing the same chase: 5.9 to 7.7 ms a frame), and no slower than the same work
//     written straight on Bullet and Detour (3.4 to 3.8 ms): 2 ms.
//   - BM_ChaseFrame/Zombie/100: half of the peer engine's frame (0.30 to 0.32 ms): 0.15 ms.
//   - BM_ChaseMinute: over 60 s of 1000 zombies the last 10 s cost at most 1.5 times the first.
//   - BM_ChasePeakMemory: a whole process running 60 s of 1000 zombies peaks under 64 MiB, the
//     first time (peak_MiB: the navigation mesh is built) and again with the mesh cached by the
//     first run (peak_MiB_warm).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "bench/ChaseScene.h"
#include "enemies/GroundEnemy.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

using namespace vr;
using namespace vr::bench;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmupFrames = 60;

const char* TemplateOf(int64_t kind) { return kind == 0 ? "templates/Zombie.json" : "templates/Chaser.json"; }

// The chase with `enemies` of template `kind` loaded in an engine whose data lives in `dataDir`;
// null, with the benchmark marked as skipped, when the scene did not load.
std::unique_ptr<Engine> LoadChase(benchmark::State& state, const std::filesystem::path& dataDir, int enemies, int64_t kind) {
    auto engine = MakeBenchEngine(dataDir);
    if (!LoadSceneText(*engine, dataDir, ChaseSceneText(enemies, TemplateOf(kind)))) {
        state.SkipWithError("the chase scene did not load");
        return nullptr;
    }
    return engine;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Seconds of processor time this thread has used: a frame's cost, without the time other
// programs on a shared core took from it while it ran.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Pairs of live agents standing deeper in each other than half their radii allow: a pile.
int StackedPairs(Scene& scene) {
    std::vector<std::pair<Vec3, float>> agents;
    for (NavMeshAgent* a : scene.FindObjectsOfType<NavMeshAgent>())
        if (a->IsLive()) agents.emplace_back(a->gameObject().position(), a->radius);
    int stacked = 0;
    for (size_t i = 0; i < agents.size(); ++i)
        for (size_t j = i + 1; j < agents.size(); ++j) {
            Vec3 d = agents[i].first - agents[j].first;
            d.y = 0;
            const float allowed = 0.5f * (agents[i].second + agents[j].second);
            if (glm::dot(d, d) < allowed * allowed) ++stacked;
        }
    return stacked;
}

void BM_ChaseFrame(benchmark::State& state) {
    const int64_t kind = state.range(0);
    const int enemies = static_cast<int>(state.range(1));
    ScratchDir dir;
    auto engine = LoadChase(state, dir.path, enemies, kind);
    if (!engine) return;
    for (int i = 0; i < kWarmupFrames; ++i) engine->Frame(kFrame);
    const auto start = Clock::now();
    for (auto _ : state) engine->Frame(kFrame);
    const double ms = 1e3 * Seconds(Clock::now() - start) / static_cast<double>(state.iterations());

    Scene& scene = engine->scene();
    state.counters["ms_per_frame"] = ms;
    state.counters["agents"] = static_cast<double>(NavMesh::Of(scene)->agentCount());
    state.counters["colliders"] = static_cast<double>(PhysicsWorld::Of(scene)->colliderCount());
    state.counters["bodies"] = static_cast<double>(PhysicsWorld::Of(scene)->bodyCount());
    state.counters["stacked"] = StackedPairs(scene);
    // Culling animators posed in the last frame: the enemies the player's camera may see.
    state.counters["in_view"] = static_cast<double>(AnimationSystem::Of(scene)->seenLastFrame);
    if (kind == 0 && enemies == 1000) state.counters["goal_ratio"] = ms / 2.0;
    if (kind == 0 && enemies == 100) state.counters["goal_ratio"] = ms / 0.15;
    state.SetLabel(kind == 0 ? "Zombie template" : "bare chaser");
}

// 60 s of 1000 zombies: the cost of the last 10 s against the first 10 s (a horde that piles up
// at a stale destination makes every later frame dearer). The two are compared within one run
// that lasts about half a minute, so the frames are timed by the thread's processor time: a
// neighbour that shares the core for a few seconds would otherwise decide the ratio.
void BM_ChaseMinute(benchmark::State& state) {
    const int enemies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchDir dir;
        auto engine = LoadChase(state, dir.path, enemies, 0);
        if (!engine) return;
        constexpr int kTenSeconds = 600;
        double early = 0, late = 0;
        for (int i = 0; i < 6 * kTenSeconds; ++i) {
            const double t0 = ThreadSeconds();
            engine->Frame(kFrame);
            const double s = ThreadSeconds() - t0;
            if (i < kTenSeconds) early += s;
            if (i >= 5 * kTenSeconds) late += s;
        }
        state.counters["first10s_ms"] = 1e3 * early / kTenSeconds;
        state.counters["last10s_ms"] = 1e3 * late / kTenSeconds;
        state.counters["late_vs_early"] = late / early;
        state.counters["goal_ratio"] = late / early / 1.5;
        state.counters["stacked"] = StackedPairs(engine->scene());
    }
}

// The gathered horde's frame: the chase with `state.range(0)` zombies run for 50 s untimed (by
// then the horde has caught up with the player and walks round him in a crowd, as in the last
// 10 s of BM_ChaseMinute), then the frames after it. vs_spread is this frame over BM_ChaseFrame's
// spread-out one measured in the same run just before, the ratio BM_ChaseMinute keeps under 1.5.
void BM_GatheredFrame(benchmark::State& state) {
    const int enemies = static_cast<int>(state.range(0));
    ScratchDir dir;
    auto engine = LoadChase(state, dir.path, enemies, 0);
    if (!engine) return;
    constexpr int kFiftySeconds = 3000;
    for (int i = 0; i < kWarmupFrames; ++i) engine->Frame(kFrame);
    double spread = 0;
    for (int i = kWarmupFrames; i < kFiftySeconds; ++i) {
        const double t0 = ThreadSeconds();
        engine->Frame(kFrame);
        if (i < kWarmupFrames + 600) spread += ThreadSeconds() - t0;
    }
    const double c0 = ThreadSeconds();
    for (auto _ : state) engine->Frame(kFrame);
    const double gathered = (ThreadSeconds() - c0) / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = 1e3 * gathered;
    state.counters["vs_spread"] = gathered / (spread / 600);
    state.counters["stacked"] = StackedPairs(engine->scene());
    state.counters["in_view"] = static_cast<double>(AnimationSystem::Of(engine->scene())->seenLastFrame);
}

// The sight rays of a gathered horde alone: the chase with `state.range(0)` zombies, two frames
// run, then every zombie set down at random on a 25 x 25 m square round the player (about as
// dense as the horde that has caught up with the player at the end of BM_ChaseMinute; their
// limbs go with them and wait where the ray grid last had them, as a walking horde's do), then
// every zombie's 2 m sight ray once an iteration, nothing moving. hits: the rays that met a
// collider, seen_player: those that met the player (the same for every build that finds the
// same hits).
void BM_GatheredSightRays(benchmark::State& state) {
    const int enemies = static_cast<int>(state.range(0));
    ScratchDir dir;
    auto engine = LoadChase(state, dir.path, enemies, 0);
    if (!engine) return;
    for (int i = 0; i < 2; ++i) engine->Frame(kFrame);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> place(-12.5f, 12.5f), heading(-3.14159f, 3.14159f);
    std::vector<const GameObject*> horde;
    for (NavMeshAgent* a : engine->scene().FindObjectsOfType<NavMeshAgent>()) {
        GameObject& z = a->gameObject();
        const float x = place(rng), y = heading(rng);
        z.SetPosition(Vec3(x, 0, place(rng)));
        z.SetRotation(glm::angleAxis(y, Vec3(0, 1, 0)));
        horde.push_back(&z);
    }
    int64_t hits = 0, seen = 0;
    for (auto _ : state)
        for (const GameObject* z : horde) {
            const SightHit sight = CastSight(*z, 2);
            hits += sight != SightHit::Nothing;
            seen += sight == SightHit::Player;
        }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["hits"] = static_cast<double>(hits) / iterations;
    state.counters["seen_player"] = static_cast<double>(seen) / iterations;
    state.counters["ns_per_ray"] =
        benchmark::Counter(iterations * static_cast<double>(horde.size()) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The child process of BM_ChasePeakMemory: 60 s of the chase with its data (and so the
// navigation cache) in `dataDir`, then exit.
int RunChaseForMemory(int enemies, const std::filesystem::path& dataDir) {
    auto engine = MakeBenchEngine(dataDir);
    if (!LoadSceneText(*engine, dataDir, ChaseSceneText(enemies, TemplateOf(0)))) return 1;
    for (int i = 0; i < 3600; ++i) engine->Frame(kFrame);
    return 0;
}

const char* g_self = nullptr;
constexpr const char* kMemoryChild = "--chase-memory-child";

// A fresh process (this program again) runs the chase; its peak resident size in MiB, or a
// negative number when it failed.
double PeakOfChaseProcess(const std::string& count, const std::filesystem::path& dataDir) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl(g_self, g_self, kMemoryChild, count.c_str(), dataDir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Twice in one data folder: the first run builds the navigation mesh, the second reads the
// first one's cache.
void BM_ChasePeakMemory(benchmark::State& state) {
    const std::string count = std::to_string(state.range(0));
    for (auto _ : state) {
        ScratchDir dir;
        const double cold = PeakOfChaseProcess(count, dir.path);
        const double warm = cold < 0 ? -1 : PeakOfChaseProcess(count, dir.path);
        if (warm < 0) {
            state.SkipWithError("the chase process failed");
            return;
        }
        state.counters["peak_MiB"] = cold;
        state.counters["peak_MiB_warm"] = warm;
        state.counters["goal_ratio"] = std::max(cold, warm) / 64.0;
    }
}

void ChaseArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "enemies"});
    for (int kind : {0, 1})
        for (int n : {100, 300, 1000}) b->Args({kind, n});
}

BENCHMARK(BM_ChaseFrame)->Apply(ChaseArgs)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatheredFrame)->Arg(1000)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatheredSightRays)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChaseMinute)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChasePeakMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kMemoryChild) == 0) return RunChaseForMemory(std::atoi(argv[2]), argv[3]);
    g_self = "/proc/self/exe";
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
