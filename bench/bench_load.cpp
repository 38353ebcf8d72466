// Scene loads: one LoadSceneNow of a mission scene, everything included (the file, templates,
// waking every object, the navigation mesh). Cold: the scene's mesh is built (nothing cached
// yet); warm: it is read from the cache in the data folder, as on every load after the first.
// Goals, printed as goal_ratio (at most 1 is met): a mission scene loads in under 10 ms warm and
// under 50 ms cold.
// "Wide" is a 200 x 200 m level of 100 walls, to show how the build grows with the level;
// "Horde" the chase scene with 1000 of the game's zombies (33 objects, 5 colliders and 4 bodies
// each), to show how a load grows with the objects (the old copy goes in the same call);
// BM_EndHorde times the horde's teardown alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "bench/ChaseScene.h"
#include "platform/navigation/NavMesh.h"
#include "platform/scene/Scene.h"

using namespace vr;
using namespace vr::bench;

namespace {

const char* const kScenes[] = {"Arena", "ActionScene", "ActionScene2", "ActionScene3", "ActionScene4", "ActionScene5", "Wide", "Horde"};

std::string WideLevel() {
    std::string objects = R"({"name": "Ground", "position": [0, -0.5, 0], "scale": [200, 1, 200], "components": [{"type": "BoxCollider"}]})";
    for (int i = 0; i < 100; ++i)
        objects += fmt::format(R"(, {{"name": "Wall{}", "position": [{}, 1, {}], "rotation": [0, {}, 0], "scale": [8, 2, 0.5],
                                     "components": [{{"type": "BoxCollider"}}]}})",
                               i, (i % 10) * 18 - 81, (i / 10) * 18 - 81, (i * 37) % 180);
    return R"({"settings": {"navigation": {"walkableLayers": 1}}, "objects": [)" + objects + "]}";
}

void BM_LoadScene(benchmark::State& state) {
    const std::string name = kScenes[state.range(0)];
    const bool warm = state.range(1) != 0;
    ScratchDir dir;
    auto engine = MakeBenchEngine(dir.path);
    const std::string text = name == "Wide" ? WideLevel() : name == "Horde" ? ChaseSceneText(1000, "templates/Zombie.json") : "";
    auto load = [&] { return text.empty() ? engine->LoadSceneNow(name) : LoadSceneText(*engine, dir.path, text); };
    if (!load()) {  // the first load fills the cache
        state.SkipWithError("the scene did not load");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            std::filesystem::remove_all(dir.path / "navmesh-cache");
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        load();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double ms = total / static_cast<double>(state.iterations());
    const NavMesh* mesh = NavMesh::Of(engine->scene());
    state.counters["ms_per_load"] = ms;
    state.counters["mesh_ms"] = mesh ? mesh->lastBuildMilliseconds() : 0;
    state.counters["objects"] = static_cast<double>(engine->scene().ObjectCount());
    if (text.empty()) state.counters["goal_ratio"] = ms / (warm ? 10.0 : 50.0);
    state.SetLabel(name + (warm ? " warm" : " cold") + (mesh && mesh->lastBuildFromCache() ? " (mesh from the cache)" : ""));
}

void LoadArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"scene", "warm"});
    for (int scene = 0; scene < static_cast<int>(std::size(kScenes)); ++scene)
        for (int warm : {0, 1}) b->Args({scene, warm});
}

BENCHMARK(BM_LoadScene)->Apply(LoadArgs)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The end of the horde: a second of the chase with 1000 zombies played, then the scene replaced
// by an empty one (what a mission's end or a restart does). ms_per_end is the replacing load,
// nearly all of it the old scene's teardown.
void BM_EndHorde(benchmark::State& state) {
    ScratchDir dir;
    auto engine = MakeBenchEngine(dir.path);
    const std::string horde = ChaseSceneText(1000, "templates/Zombie.json");
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!LoadSceneText(*engine, dir.path, horde)) {
            state.SkipWithError("the chase scene did not load");
            return;
        }
        for (int i = 0; i < 60; ++i) engine->Frame(1.0f / 60.0f);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        LoadSceneText(*engine, dir.path, R"({"objects": []})");
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_end"] = total / static_cast<double>(state.iterations());
}

BENCHMARK(BM_EndHorde)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
