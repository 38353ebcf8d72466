// A chase: N zombies from the game's own template running at the player across a 100 x 100 m
// ground, the player's gun looking ahead. One headless frame of 1/60 s, everything included
// (physics steps, zombie updates and sight rays, the crowd, animation, sound timing, the gun).
// BM_ChaseFrameNoRagdoll runs the same zombies with the ragdoll's bodies and colliders taken
// out, to show what the four kinematic bones of each zombie cost.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "game/ComponentTable.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

using namespace vr;

namespace {

namespace fs = std::filesystem;

// The zombies stand on rings 15 to 45 m from the player, about 2.5 m apart, so that they are
// still chasing when the measured frames end (they walk 1.3 to 2 m/s).
std::string ChaseScene(int zombies, const std::string& zombieTemplate) {
    std::string objects = R"({"name": "Ground", "position": [0, -0.5, 0], "scale": [100, 1, 100],
                              "components": [{"type": "BoxCollider"}]},
        {"template": "templates/Player.json", "name": "Player", "overrides": [
          {"path": "", "component": "PlayerController", "fields": {"hp": 1e9}}]})";
    const float inner = 15, outer = 45;
    const float area = 3.14159265f * (outer * outer - inner * inner);
    const float spacing = std::sqrt(area / zombies);
    int placed = 0;
    for (float r = inner; placed < zombies && r <= outer + spacing; r += spacing) {
        const int onRing = std::max(1, static_cast<int>(2 * 3.14159265f * r / spacing));
        for (int k = 0; k < onRing && placed < zombies; ++k, ++placed) {
            const float a = 2 * 3.14159265f * (k + 0.5f * (placed % 2)) / onRing;
            const float x = r * std::sin(a), z = r * std::cos(a);
            objects += fmt::format(R"(, {{"template": "{}", "name": "Zombie{}", "position": [{:.2f}, 0, {:.2f}],
                                         "rotation": [0, {:.1f}, 0]}})",
                                   zombieTemplate, placed, x, z, a * 180 / 3.14159265f + 180);
        }
    }
    return R"({"settings": {"navigation": {"walkableLayers": 1}}, "objects": [)" + objects + "]}";
}

// The game's zombie template with every rigid body and every child collider removed.
Json WithoutRagdoll(Json node) {
    if (node.contains("components")) {
        Json kept = Json::array();
        for (const auto& c : node["components"]) {
            const std::string type = c["type"];
            const bool child = !node.contains("tag");  // the root keeps the gun's box collider
            if (type == "Rigidbody" || (child && type.find("Collider") != std::string::npos)) continue;
            kept.push_back(c);
        }
        node["components"] = kept;
    }
    if (node.contains("children"))
        for (auto& child : node["children"]) child = WithoutRagdoll(child);
    return node;
}

void RunChase(benchmark::State& state, bool ragdoll) {
    RegisterGameComponents(Registry::Global());
    const int zombies = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / fmt::format("vrshooter-bench-enemies-{}", getpid());
    fs::create_directories(dir / "templates");
    std::string zombieTemplate = "templates/Zombie.json";
    if (!ragdoll) {
        std::ifstream in(fs::path(VR_SOURCE_ASSETS) / "templates/Zombie.json");
        Json t = Json::parse(in);
        t["object"] = WithoutRagdoll(t["object"]);
        std::ofstream(dir / "templates/ZombieNoRagdoll.json") << t.dump();
        zombieTemplate = "templates/ZombieNoRagdoll.json";
    }
    const fs::path file = dir / "Chase.json";
    std::ofstream(file) << ChaseScene(zombies, zombieTemplate);

    EngineOptions o;
    o.assetsDir = VR_SOURCE_ASSETS;
    o.dataDir = dir;
    o.logToStderr = false;
    o.logToFile = false;
    o.settingsInMemory = true;
    Engine engine(o);
    engine.assets().Mount(dir);
    if (!engine.LoadSceneFileNow(file, "Chase")) {
        state.SkipWithError("the chase scene did not load");
        return;
    }
    // Past the first frame's starts and the first destinations.
    for (int i = 0; i < 30; ++i) engine.Frame(1.0f / 60.0f);
    for (auto _ : state) engine.Frame(1.0f / 60.0f);

    state.counters["agents"] = static_cast<double>(NavMesh::Of(engine.scene())->agentCount());
    state.counters["colliders"] = static_cast<double>(PhysicsWorld::Of(engine.scene())->colliderCount());
    state.counters["bodies"] = static_cast<double>(PhysicsWorld::Of(engine.scene())->bodyCount());
    fs::remove_all(dir);
}

void BM_ChaseFrame(benchmark::State& state) { RunChase(state, true); }
void BM_ChaseFrameNoRagdoll(benchmark::State& state) { RunChase(state, false); }

// 300 frames each: 5 s of game time, all of it chasing.
BENCHMARK(BM_ChaseFrame)->Arg(300)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaseFrameNoRagdoll)->Arg(300)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
