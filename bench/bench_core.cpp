// Engine core costs: the frame loop per component, loading a scene, copying a template.

#include <benchmark/benchmark.h>

#include <string>

#include "tests/support/TestEngine.h"

using namespace vr;

namespace {

// A component that does almost nothing each frame: what is left is the engine's own cost.
class Idle : public Component {
    VR_COMPONENT(Idle)
    float speed = 1;
    int frames = 0;
    int calls = 0;
    Ref<GameObject> target;
    void Update() override { ++frames; }
    void FixedUpdate() override {}
    void Tick() { ++calls; }
};

void Idle::Describe(TypeBuilder<Idle>& t) {
    t.Field("speed", &Idle::speed);
    t.Field("frames", &Idle::frames);
    t.Field("target", &Idle::target);
    t.Op("Tick", &Idle::Tick);
}

std::string SceneWith(int objects) {
    std::string s = R"({"objects": [{"name": "Target"})";
    for (int i = 0; i < objects; ++i)
        s += R"(, {"name": "O)" + std::to_string(i) + R"(", "position": [1, 0, 2], "children": [{"name": "C"}],
              "components": [{"type": "Idle", "fields": {"speed": 2, "target": "Target"}}, {"type": "Idle"}]})";
    return s + "]}";
}

void BM_FramePerComponent(benchmark::State& state) {
    Registry::Global().Add<Idle>();
    test::TestEngine t;
    const int objects = static_cast<int>(state.range(0));
    t.LoadScene(SceneWith(objects));
    for (auto _ : state) t->Frame(1.0f / 60.0f);
    // Two components per object; a 1/60 s frame runs 0 or 1 physics steps.
    state.counters["ns_per_component"] =
        benchmark::Counter(2.0 * objects * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramePerComponent)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SceneLoad(benchmark::State& state) {
    Registry::Global().Add<Idle>();
    test::TestEngine t;
    const int objects = static_cast<int>(state.range(0));
    t.AddScene("Bench", SceneWith(objects));
    for (auto _ : state) t->LoadSceneNow("Bench");
    state.counters["objects"] = objects * 2 + 1;
}
BENCHMARK(BM_SceneLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TemplateCopy(benchmark::State& state) {
    Registry::Global().Add<Idle>();
    test::TestEngine t;
    // A template of 1 + 8 objects with references inside the tree, as an enemy has.
    std::string children;
    for (int i = 0; i < 8; ++i)
        children += std::string(i ? "," : "") + R"({"name": "Part)" + std::to_string(i) +
                    R"(", "components": [{"type": "Idle", "fields": {"target": "Enemy"}}]})";
    t.WriteTemplate("templates/Enemy.json", R"({"object": {"name": "Enemy", "components": [{"type": "Idle",
        "fields": {"target": "Enemy/Part3"}}], "children": [)" + children + "]}}");
    t.LoadScene(R"({"objects": []})");
    std::vector<LoadProblem> problems;
    GameObject* prototype = t->assets().Template("templates/Enemy.json", problems);
    int made = 0;
    for (auto _ : state) {
        GameObject* copy = t.scene().Instantiate(*prototype, Vec3(1, 0, 1), Quat(1, 0, 0, 0));
        benchmark::DoNotOptimize(copy);
        if (++made % 256 == 0) {
            state.PauseTiming();
            for (GameObject* o : t.scene().FindGameObjectsWithTag("Untagged")) t.scene().Destroy(o);
            t->Frame(1.0f / 60.0f);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TemplateCopy)->Unit(benchmark::kMicrosecond);

// A frame in which N invokes fall due at once (a wave of spawned enemies all scheduling their
// start): the cost per invoke should not grow with N.
void BM_InvokesDueInOneFrame(benchmark::State& state) {
    Registry::Global().Add<Idle>();
    test::TestEngine t;
    t.LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Idle"}]}]})");
    Idle* idle = t.Get<Idle>("A");
    const int invokes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < invokes; ++i) idle->Invoke("Tick", 0);
        state.ResumeTiming();
        t->Frame(1.0f / 60.0f);
    }
    state.counters["ns_per_invoke"] =
        benchmark::Counter(double(invokes) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InvokesDueInOneFrame)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
