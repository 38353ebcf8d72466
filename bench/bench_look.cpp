// A frame of each mission of the game's own content in stereo at 1280 x 720 under Mesa's
// software renderer: the scene is run for two seconds (enemies on their way, the gun's muzzle
// lit), then each iteration is one engine frame plus one drawn and finished frame. Run it on all
// cores and pinned to one (`taskset -c 3 build/bench/bench/bench_look`): llvmpipe renders on the
// calling thread when it has one core.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <utility>
#include <string>
#include <unistd.h>

#include "game/ComponentTable.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/OffscreenGl.h"
#include "platform/scene/Engine.h"
#include "platform/view/HeadMountedView.h"

using namespace vr;

namespace {

void DrawMission(benchmark::State& state, const std::string& scene, bool stereo, int samples) {
    RegisterGameComponents(Registry::Global());
    EngineOptions o;
    o.assetsDir = VR_SOURCE_ASSETS;
    o.dataDir = std::filesystem::temp_directory_path() / ("vrshooter-bench-look-" + std::to_string(getpid()));
    o.logToStderr = false;
    o.logToFile = false;
    o.settingsInMemory = true;
    Engine engine(o);
    if (!engine.LoadSceneNow(scene)) {
        const auto& log = engine.log.Captured();
        state.SkipWithError(("the scene " + scene + " did not load: " + (log.empty() ? "" : log.back())).c_str());
        return;
    }
    OffscreenView view;
    std::string error;
    if (!view.Start(engine, 1280, 720, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Viewer(engine).Pin(stereo);
    view.renderer()->SetSamples(samples);
    for (int i = 0; i < 120; ++i) engine.Frame(1.0f / 60.0f);
    view.DrawAndWait();  // first frame: atlases and buffers are made
    for (auto _ : state) {
        engine.Frame(1.0f / 60.0f);
        view.DrawAndWait();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = view.renderer() ? view.renderer()->lastFrame().drawCalls : 0;
    state.SetLabel(scene + (stereo ? " stereo" : " mono") + " 1280x720, " + std::to_string(view.renderer()->samples()) + " samples");
    std::error_code ec;
    std::filesystem::remove_all(o.dataDir, ec);
}

}  // namespace

int main(int argc, char** argv) {
    // Every mission of the build list, and the developer's arena.
    for (const char* scene : {"Arena", "ActionScene", "ActionScene2", "ActionScene3", "ActionScene4", "ActionScene5"}) {
        const std::string name = scene;
        if (!std::filesystem::exists(std::filesystem::path(VR_SOURCE_ASSETS) / "scenes" / (name + ".json"))) continue;
        // The game's way (4 samples per pixel), and stereo without multisampling to show its cost.
        for (auto [stereo, samples] : {std::pair{true, 4}, std::pair{true, 1}, std::pair{false, 4}})
            benchmark::RegisterBenchmark(("DrawMission/" + name + (stereo ? "/stereo/" : "/mono/") + std::to_string(samples)).c_str(),
                                         [name, stereo = stereo, samples = samples](benchmark::State& s) { DrawMission(s, name, stereo, samples); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(2);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
