/*
 * Gives each test a real engine working on its own scratch folder of content and settings. The
 * constructor prepares the folders and an empty build list, registers the game's components and
 * then calls Start, which the restarts also use. Scenes are written as files and registered with
 * the running engine before they load. Time moves only when the test runs frames.
 */
#include "tests/support/TestEngine.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "game/ComponentTable.h"

namespace vr::test {

namespace fs = std::filesystem;

static fs::path ScratchFolder() {
    static std::atomic<int> counter{0};
    const fs::path p = fs::temp_directory_path() /
                       ("vrshooter-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

TestEngine::TestEngine(uint64_t seed, bool settingsInMemory) : seed_(seed) {
    root_ = ScratchFolder();
    assets_ = root_ / "assets";
    data_ = root_ / "data";
    fs::create_directories(assets_ / "scenes");
    fs::create_directories(data_);
    // Written before Start, so the engine finds a build list when it is created.
    WriteAsset("build.json", R"({"scenes": []})");
    RegisterGameComponents(Registry::Global());
    Start(settingsInMemory);
}

TestEngine::~TestEngine() {
    // The engine goes first, so that nothing still uses the folder when it is removed.
    engine_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void TestEngine::Start(bool settingsInMemory) {
    EngineOptions o;
    o.assetsDir = assets_;
    o.dataDir = data_;
    o.seed = seed_;
    o.logToStderr = false;
    o.logToFile = false;
    o.settingsInMemory = settingsInMemory;
    // Applied last, so a test's changes override the defaults above. It is stored, so a later
    // plain Restart applies it again.
    if (adjust_) adjust_(o);
    // The old engine is destroyed before the new one is built, so the two never share the data
    // folder. Pointers into the old engine are invalid from here on.
    engine_.reset();
    engine_ = std::make_unique<Engine>(o);
}

void TestEngine::Restart(bool settingsInMemory) { Start(settingsInMemory); }

void TestEngine::Restart(bool settingsInMemory, std::function<void(EngineOptions&)> adjust) {
    adjust_ = std::move(adjust);
    Start(settingsInMemory);
}

void TestEngine::WriteAsset(std::string_view relativePath, std::string_view text) {
    const fs::path file = assets_ / fs::path(relativePath);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void TestEngine::AddScene(std::string_view name, std::string_view json) {
    const std::string rel = "scenes/" + std::string(name) + ".json";
    WriteAsset(rel, json);
    engine_->AddSceneSource(std::string(name), assets_ / rel);
}

bool TestEngine::LoadScene(std::string_view json, std::string_view name) {
    AddScene(name, json);
    return engine_->LoadSceneNow(name);
}

void TestEngine::Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) engine_->Frame(dt);
}

void TestEngine::RunSeconds(double seconds, float dt) {
    // The small allowance keeps rounding in the summed time from adding a frame. One second at a
    // dt of 0.25 runs 4 frames; zero or negative seconds run none.
    const double end = engine_->time.time + seconds - 1e-9;
    while (engine_->time.time < end) engine_->Frame(dt);
}

}  // namespace vr::test
