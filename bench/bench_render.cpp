// Drawing cost with Mesa's software renderer (no GPU): a 300-object scene at 1280 x 720, mono and
// stereo with lens correction, and the Arena mission in stereo at 1280 x 720 as a player sees it
// (the path screenshots take). Each iteration is one engine frame plus one drawn and finished
// frame; "fps" is frames per second of that loop, "draw_ms" the drawing alone. Mesa spreads its
// rasterising over every core it may use: scripts/bench runs the mission once more pinned to one
// core, where it draws on the calling thread.

#include <benchmark/benchmark.h>

#include <string>

#include <chrono>

#include "bench/ChaseScene.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/OffscreenGl.h"
#include "platform/view/HeadMountedView.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// 300 objects: boxes, spheres and capsules in a grid ahead, a few lights, a text, a particle
// effect and the blood overlay in front of the head camera.
std::string SceneOf300() {
    std::string objects = R"({"name": "Head", "tag": "MainCamera", "position": [0, 1.7, 0], "components": [
        {"type": "Camera"}, {"type": "GazeReticle"}], "children": [{"name": "Blood", "position": [0, 0, 0.1],
        "scale": [2, 2, 1], "components": [{"type": "MeshRenderer", "fields": {"mesh": "Quad", "material": "materials/Blood.json"}}]}]},
        {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "fields": {"type": "Directional"}}]},
        {"name": "Lamp", "position": [0, 3, 10], "components": [{"type": "Light", "fields": {"color": [1, 0.6, 0.3, 1], "range": 15}}]},
        {"name": "Ground", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Plane", "material": "materials/Ground.json"}}], "scale": [10, 1, 10]},
        {"name": "Score", "position": [0, 3, 8], "components": [{"type": "TextMesh", "fields": {"text": "Point: 1020\nDestruction: 7", "characterSize": 0.4}}]},
        {"name": "Fire", "position": [2, 0.5, 6], "rotation": [-90, 0, 0], "components": [{"type": "ParticleSystem", "fields": {"looping": true, "emissionRate": 60}}]})";
    const char* shapes[] = {"Box", "Sphere", "Capsule"};
    for (int i = 0; i < 294; ++i) {
        const int x = i % 21 - 10, z = i / 21;
        objects += R"(, {"name": "O)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x * 1.5) + ", 0.5, " +
                   std::to_string(4 + z * 1.5) + R"(], "components": [{"type": "MeshRenderer", "fields": {"mesh": ")" +
                   shapes[i % 3] + R"(", "material": "materials/Crate.json"}}]})";
    }
    return R"({"objects": [)" + objects + "]}";
}

void Draw300(benchmark::State& state) {
    const bool stereo = state.range(0) != 0;
    TestEngine t;
    t.WriteAsset("materials/Blood.json", R"({"shader": "unlit", "blend": "premultiplied", "color": [0.2, 0, 0, 0.2]})");
    t.WriteAsset("materials/Ground.json", R"({"color": [0.5, 0.5, 0.45, 1]})");
    t.WriteAsset("materials/Crate.json", R"({"color": [0.62, 0.44, 0.24, 1]})");
    if (!t.LoadScene(SceneOf300())) {
        state.SkipWithError("the scene did not load");
        return;
    }
    OffscreenView view;
    std::string error;
    if (!view.Start(t.engine(), 1280, 720, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Viewer(t.engine()).SetStereo(stereo);
    t.Run(2);
    view.DrawAndWait();  // first frame: atlases and buffers are made
    for (auto _ : state) {
        t.Run(1);
        view.DrawAndWait();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = view.renderer() ? view.renderer()->lastFrame().drawCalls : 0;
    state.SetLabel(stereo ? "stereo 1280x720" : "mono 1280x720");
}

// The Arena, stereo, 1280 x 720, seen from the player's head as the mission starts.
void DrawMission(benchmark::State& state) {
    vr::bench::ScratchDir dir;
    auto engine = vr::bench::MakeBenchEngine(dir.path);
    if (!engine->LoadSceneNow("Arena")) {
        state.SkipWithError("the Arena did not load");
        return;
    }
    OffscreenView view;
    std::string error;
    if (!view.Start(*engine, 1280, 720, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Viewer(*engine).SetStereo(true);
    for (int i = 0; i < 2; ++i) engine->Frame(1.0f / 60.0f);
    view.DrawAndWait();
    double drawing = 0;
    for (auto _ : state) {
        engine->Frame(1.0f / 60.0f);
        const auto start = std::chrono::steady_clock::now();
        view.DrawAndWait();
        drawing += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_ms"] = drawing / static_cast<double>(state.iterations());
    state.counters["drawCalls"] = view.renderer() ? view.renderer()->lastFrame().drawCalls : 0;
    state.SetLabel("Arena stereo 1280x720");
}

}  // namespace

BENCHMARK(DrawMission)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(Draw300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_MAIN();
