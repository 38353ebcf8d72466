/*
 * Builds and runs the chase benchmark. ChaseSceneText adds a seeded horde to the stage file,
 * MakeBenchEngine registers the components and mounts the benchmark content, and LoadSceneText
 * writes the text to disk and loads it, in that order. Once frames run, each Chaser steers its
 * agent to the player, casts a sight ray and restarts at the edge on reaching the player, so the
 * load does not die down.
 */
#include "bench/ChaseScene.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "enemies/GroundEnemy.h"
#include "game/ComponentTable.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/scene/Scene.h"

namespace vr::bench {

namespace fs = std::filesystem;

void Chaser::Describe(TypeBuilder<Chaser>& t) {
    t.Field("repathPeriod", &Chaser::repathPeriod, "seconds between two destinations");
    t.Field("rayDistance", &Chaser::rayDistance, "length of the sight ray, metres");
    t.Field("catchDistance", &Chaser::catchDistance, "within this of the player it starts again at the edge, metres");
    t.Field("edgeRadius", &Chaser::edgeRadius, "where it starts again, metres from the centre");
    t.Field("rayHits", &Chaser::rayHits, "sight rays that met a collider");
}

void Chaser::Start() {
    player_ = scene().FindWithTag("Player");
    // A random first wait spreads the path requests: with a 2 s period at 60 frames a second they
    // fall over about 120 frames instead of all in one.
    timer_ = engine().random.Range(0.0f, repathPeriod);
}

void Chaser::Chase() {
    auto* agent = gameObject().GetComponent<NavMeshAgent>();
    if (GameObject* p = player_.TryGet(); p && agent) agent->SetDestination(p->position());
}

void Chaser::Update() {
    timer_ -= engine().time.deltaTime;
    if (timer_ <= 0) {
        // Adding the period keeps the overshoot: a timer at -0.005 becomes 1.995, so the average
        // rate holds whatever the frame time.
        timer_ += repathPeriod;
        Chase();
    }
    // Cast before the player is looked up, so the ray's cost is there in every frame even without
    // a player.
    if (CastSight(gameObject(), rayDistance) != SightHit::Nothing) ++rayHits;
    GameObject* p = player_.TryGet();
    if (!p) return;
    Vec3 d = p->position() - gameObject().position();
    // Height is left out, and squared lengths are compared to save the root: 1.5 m becomes 2.25.
    d.y = 0;
    if (glm::dot(d, d) < catchDistance * catchDistance) {
        const float a = engine().random.Range(0.0f, 6.2831853f);
        if (auto* agent = gameObject().GetComponent<NavMeshAgent>())
            agent->Warp(Vec3(edgeRadius * std::cos(a), 0, edgeRadius * std::sin(a)));
        // Sets out at once from the new place, with a full period until the next request.
        timer_ = repathPeriod;
        Chase();
    }
}

void RegisterBenchComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterGameComponents(Registry::Global());
    Registry::Global().Add<Chaser>();
}

fs::path BenchContent() {
    const char* env = std::getenv("VR_BENCH_CONTENT");
    // The quoted name is the environment variable, the bare one a path fixed at build time. A
    // variable set to nothing counts as unset.
    return env && *env ? fs::path(env) : fs::path(VR_BENCH_CONTENT);
}

std::string ChaseSceneText(int enemies, const std::string& enemyTemplate, uint32_t seed) {
    std::ifstream in(BenchContent() / "scenes/Chase.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string scene = text.str();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> place(-48, 48), heading(-180, 180);
    std::string horde;
    for (int i = 0; i < enemies; ++i) {
        // The order of the draws is part of the result: the same seed gives the same places, and a
        // larger horde begins with the enemies of a smaller one.
        const float x = place(rng), z = place(rng), yaw = heading(rng);
        horde += fmt::format(",\n    {{\"template\": \"{}\", \"name\": \"Enemy{}\", \"position\": [{:.2f}, 0, {:.2f}], "
                             "\"rotation\": [0, {:.1f}, 0]}}",
                             enemyTemplate, i + 1, x, z, yaw);
    }
    // After the last object of the stage.
    const size_t end = scene.rfind(']');
    const size_t lastObject = scene.rfind('}', end);
    // Plain text insertion: the list of objects must be the last array in the file and hold at
    // least one object, since each added entry starts with a comma.
    scene.insert(lastObject + 1, horde);
    return scene;
}

std::unique_ptr<Engine> MakeBenchEngine(const fs::path& dataDir) {
    RegisterBenchComponents();
    EngineOptions o;
    const char* assets = std::getenv("VRSHOOTER_ASSETS");
    o.assetsDir = assets && *assets ? fs::path(assets) : fs::path(VR_SOURCE_ASSETS);
    o.dataDir = dataDir;
    o.logToStderr = false;
    o.logToFile = false;
    o.settingsInMemory = true;
    auto engine = std::make_unique<Engine>(o);
    engine->assets().Mount(BenchContent());
    return engine;
}

bool LoadSceneText(Engine& engine, const fs::path& dataDir, const std::string& sceneText) {
    const fs::path file = dataDir / "Chase.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // engine reads it. The folder must exist.
    std::ofstream(file) << sceneText;
    return engine.LoadSceneFileNow(file, "Chase");
}

ScratchDir::ScratchDir() {
    static std::atomic<int> counter{0};
    // The process id separates parallel runs, the counter separates folders within one run. A
    // leftover of the same name is removed first.
    path = fs::temp_directory_path() / fmt::format("vrshooter-bench-{}-{}", getpid(), counter++);
    fs::remove_all(path);
    fs::create_directories(path);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which matters in a destructor.
    fs::remove_all(path, ec);
}

}  // namespace vr::bench
