// The on-foot player's own cost per frame: the gaze hand resting on a lock (three console lines
// and a console redraw each frame, the worst case), or the gaze teleport resting on a point
// (it counts the scene's targets every frame), in a scene of N other objects.

#include <benchmark/benchmark.h>

#include <string>

#include "tests/interaction/ItemScenes.h"

using namespace vr;

namespace {

std::string SceneWith(int objects) {
    std::string s = R"({"objects": [)" + test::GazeHead() + ", " + test::GazeHand() + R"(,
        {"name": "Teleporter", "components": [{"type": "RayTeleport", "fields": {"setTimer": 1000000, "timer": 1000000}}]},
        {"name": "Player", "tag": "Player"},
        {"name": "Lock", "tag": "Loker", "layer": 11, "position": [0, 1.7, 2], "components": [
          {"type": "BoxCollider"}, {"type": "Loker", "fields": {"needKey": "none"}}]},
        {"name": "Point", "tag": "TeleportPoint", "layer": 11, "position": [0, 1.7, 10], "components": [
          {"type": "BoxCollider"}, {"type": "SpriteRenderer"}, {"type": "TeleportPoint", "fields": {"img": "Point"}}]})";
    for (int i = 0; i < objects; ++i)
        s += R"(, {"name": "Dead)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 40) + R"(, 0, -20]})";
    s += "]}";
    return s;
}

void Bench(benchmark::State& state, const char* lookedAt) {
    test::TestEngine t;
    t.LoadScene(SceneWith(static_cast<int>(state.range(0))));
    t.Run(1);
    t.Find("Head")->LookAt(t.Find(lookedAt)->position());
    for (auto _ : state) t->Frame(1.0f / 60.0f);
}

void BM_GazeHandOnALock(benchmark::State& state) { Bench(state, "Lock"); }
void BM_GazeTeleportOnAPoint(benchmark::State& state) { Bench(state, "Point"); }
BENCHMARK(BM_GazeHandOnALock)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GazeTeleportOnAPoint)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
