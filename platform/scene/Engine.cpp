/*
 * Sets up the engine's services, holds the one running scene and advances it frame by frame.
 * LoadScene only notes a request, which Frame carries out after its last step; LoadSceneNow and
 * LoadSceneFileNow act at once unless the scene is locked by running hooks, when they leave a
 * request too. The next scene is loaded completely beside the current one, so a failed load leaves
 * the current one running. Bundles add their folder to the assets and their scenes to
 * extraScenes_, where SceneFile looks after the build list.
 */
#include "platform/scene/Engine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/scene/SceneLoader.h"

namespace vr {

namespace fs = std::filesystem;

EngineOptions QuietEngineOptions(fs::path assetsDir) {
    EngineOptions o;
    o.assetsDir = std::move(assetsDir);
    o.logToStderr = false;
    o.logToFile = false;
    o.settingsInMemory = true;
    return o;
}

fs::path DefaultAssetsDir() {
    if (const char* env = std::getenv("VRSHOOTER_ASSETS"); env && *env) return env;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For a program at /opt/game/bin/run this tries /opt/game/bin/assets, then
        // /opt/game/assets. Only a folder that holds build.json counts.
        for (const fs::path& candidate : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets"})
            if (fs::is_regular_file(candidate / "build.json")) return candidate;
    }
    return VR_SOURCE_ASSETS;
}

fs::path DefaultDataDir() {
    // A variable that is set but empty is treated as unset, here and for HOME; the temporary
    // folder is the last resort.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "vrshooter";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/vrshooter";
    return fs::temp_directory_path() / "vrshooter";
}

fs::path DefaultInstalledBundle() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && fs::is_regular_file(exe.parent_path() / "missions.bundle")) return exe.parent_path() / "missions.bundle";
    return VR_BUILT_BUNDLE;
}

// What a bundle may name: the component types registered when the request is made.
BundleRules RegisteredComponentTypes() {
    // The returned rule shares ownership of this set, so it outlives the call, and types
    // registered later do not change it.
    auto names = std::make_shared<std::set<std::string, std::less<>>>();
    for (const auto& type : Registry::Global().Types()) names->insert(type->name);
    return {[names](std::string_view type) { return names->count(type) > 0; }};
}

Engine::Engine(EngineOptions options, std::span<const EngineModule> modules)
    : log(options.logToStderr), app(log), options_(std::move(options)) {
    // Types registered between the two marks are the engine's own. The components of all modules
    // are registered before the first module adds its systems.
    Registry::Global().MarkEngineTypes(true);
    for (const EngineModule& m : modules)
        if (m.registerComponents) m.registerComponents(Registry::Global());
    Registry::Global().MarkEngineTypes(false);
    for (const EngineModule& m : modules)
        if (m.registerSystems) m.registerSystems(*this);
    // Empty paths get their defaults before anything below is built from them: the log, settings,
    // downloads and assets all read options_.
    if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir();
    if (options_.assetsDir.empty()) options_.assetsDir = DefaultAssetsDir();
    if (options_.installedBundle.empty()) options_.installedBundle = DefaultInstalledBundle();
    std::error_code ec;
    if (!options_.settingsInMemory || options_.logToFile) fs::create_directories(options_.dataDir, ec);
    if (options_.logToFile) log.OpenFile(options_.dataDir / "vrshooter.log", options_.logHeader);
    if (options_.settingsInMemory)
        settings_ = std::make_unique<Settings>(&log);
    else
        settings_ = std::make_unique<Settings>(options_.dataDir / "settings.db", &log);
    random.Seed(options_.seed);
    downloads_ = std::make_unique<DownloadCache>(options_.dataDir / "downloads", log, RegisteredComponentTypes);
    downloads_->settle = options_.settleDownloads;
    // Both callbacks end in assets_, which is made a few lines below, so neither may run before
    // that. They also hold `this`, so the engine must stay at its address.
    downloads_->onBundle = [this](const std::shared_ptr<const Bundle>& bundle) { LoadBundle(bundle); };
    downloads_->onMoved = [this](const fs::path& from, const fs::path& to) { MoveBundle(from, to); };
    expansionFiles_ = std::make_unique<ExpansionFiles>(options_.device, log);
    assets_ = std::make_unique<Assets>(*this, options_.assetsDir);
    std::string why;
    // Not fatal: the engine starts with an empty list, and scenes of loaded bundles can still be
    // found.
    if (!assets_->LoadBuildList(&why)) log.Write("Build list: " + why);
    // A scene without a name stands in until the first load, so that Frame and the load functions
    // always have a scene_ to work on.
    scene_ = MakeScene("");
    scene_->Begin();
}

Engine::~Engine() {
    // The scene ends while the other services still exist, and the assets, whose template store is
    // a scene as well, go after it.
    if (scene_) scene_->Teardown();
    scene_.reset();
    assets_.reset();
}

void Engine::RegisterSystem(SystemFactory factory) { systemFactories_.push_back(std::move(factory)); }

std::unique_ptr<Scene> Engine::MakeScene(std::string name) {
    auto scene = std::make_unique<Scene>(*this, std::move(name), false);
    // Systems join in the order their factories were registered; a factory that returns null adds
    // none to this scene.
    for (auto& factory : systemFactories_)
        if (auto system = factory(*scene)) scene->AddSystem(std::move(system));
    return scene;
}

void Engine::AddSceneSource(std::string name, fs::path file) { extraScenes_[std::move(name)] = std::move(file); }

void Engine::LoadBundle(const std::shared_ptr<const Bundle>& bundle) {
    // A bundle handed over twice is recognised by its folder and mounted once. Its scenes are
    // entered again all the same, so for a shared scene name the bundle handed over last wins.
    const bool known = std::any_of(bundles_.begin(), bundles_.end(), [&](const auto& b) { return b->folder == bundle->folder; });
    if (!known) {
        bundles_.push_back(bundle);
        assets_->Mount(bundle->folder);
    }
    for (const auto& scene : bundle->scenes) AddSceneSource(Bundle::SceneName(scene), bundle->folder / scene);
}

void Engine::MoveBundle(const fs::path& from, const fs::path& to) {
    for (auto& loaded : bundles_) {
        if (loaded->folder != from) continue;
        // The bundle is shared and const, so a changed copy takes its place here; other holders
        // keep the one with the old folder.
        auto moved = std::make_shared<Bundle>(*loaded);
        moved->folder = to;
        loaded = std::move(moved);
    }
    assets_->Remount(from, to);
    for (auto& [name, file] : extraScenes_) {
        // With `from` /d/a, the file /d/a/scenes/X.json becomes scenes/X.json and moves along,
        // while /d/b/Y.json becomes ../b/Y.json and is left alone.
        const fs::path rel = file.lexically_relative(from);
        if (!rel.empty() && *rel.begin() != "..") file = to / rel;
    }
}

std::optional<fs::path> Engine::SceneFile(std::string_view name) const {
    // The build list comes first and decides: if a listed scene's file cannot be resolved the
    // answer is nothing, even when a bundle has a scene of that name.
    for (const auto& listed : assets_->buildList())
        if (listed == name) return assets_->Resolve("scenes/" + listed + ".json");
    if (auto it = extraScenes_.find(std::string(name)); it != extraScenes_.end()) return it->second;
    return std::nullopt;
}

// One request is kept, so the last one in a frame wins. The empty file means that the name is
// looked up when the load runs.
void Engine::LoadScene(std::string_view name) { pendingLoad_ = PendingLoad{std::string(name), {}}; }

void Engine::LoadScene(int buildIndex) {
    const auto& list = assets_->buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        log.Write(fmt::format("Scene number {} is not in the build list (it has {} scenes)", buildIndex, list.size()));
        return;
    }
    pendingLoad_ = PendingLoad{list[buildIndex], {}};
}

bool Engine::LoadSceneNow(std::string_view name) {
    // False therefore does not always mean failure: here the load is only put off to the end of
    // the frame.
    if (scene_->locked()) {
        log.Write(fmt::format("Scene '{}' cannot replace the scene while its hooks run: it loads at the end of the frame", name));
        LoadScene(name);
        return false;
    }
    auto file = SceneFile(name);
    if (!file) {
        log.Warn(fmt::format("Scene '{}' is not in the build list nor in a loaded bundle", name));
        return false;
    }
    return LoadSceneFileNow(*file, std::string(name));
}

bool Engine::LoadSceneFileNow(const fs::path& file, std::string name) {
    if (name.empty()) name = file.stem().string();
    if (scene_->locked()) {
        log.Write(fmt::format("Scene '{}' cannot replace the scene while its hooks run: it loads at the end of the frame", name));
        // Keeps the file with the name, so that the later load opens this very file instead of
        // searching by name.
        pendingLoad_ = PendingLoad{std::move(name), file};
        return false;
    }
    std::unique_ptr<Scene> next = MakeScene(name);
    std::vector<LoadProblem> problems;
    if (!SceneLoader::LoadSceneFile(*this, *next, file, problems)) {
        log.Warn(fmt::format("Scene '{}' could not be loaded:\n{}", name, ProblemsText(problems)));
        return false;
    }
    ReplaceScene(std::move(next));
    return true;
}

void Engine::ReplaceScene(std::unique_ptr<Scene> next) {
    // The readable console: what repeated in the scene that ends, then what comes next.
    log.FlushRepeats();
    if (!scene_->name().empty())
        log.Info(fmt::format("Scene '{}' ended after {:.1f} s; '{}' loads", scene_->name(), time.timeSinceSceneLoad,
                             next->name()));
    // The old scene is torn down before the new one begins, so their hooks do not mix. The report
    // above needs the old name and timer, and the timer is reset before Begin so that the new
    // scene's first hooks read 0.
    scene_->Teardown();
    scene_ = std::move(next);
    time.timeSinceSceneLoad = 0;
    scene_->Begin();
    log.Info(fmt::format("Scene '{}' loaded: {} objects", scene_->name(), scene_->objects().size()));
    if (onSceneLoaded) onSceneLoaded(scene_->name());
}

void Engine::RunLoad() {
    // Taken out and cleared before the load runs: a hook of the new scene may ask for another
    // scene during Begin, and clearing afterwards would lose that request.
    const PendingLoad load = std::move(*pendingLoad_);
    pendingLoad_.reset();
    if (load.file.empty()) LoadSceneNow(load.name);
    else LoadSceneFileNow(load.file, load.name);
}

template <typename F>
static void GuardSystem(Log& log, const char* phase, F&& f) {
    // Each system is called through its own guard, so an exception from one is logged and the
    // others still get their turn.
    try {
        f();
    } catch (const std::exception& e) {
        log.Warn(fmt::format("Error in the engine's {}: {}", phase, e.what()));
    }
}

void Engine::Frame(float dt) {
    // Written as a negation so that NaN is replaced too, along with zero and negative values.
    if (!(dt > 0)) dt = time.fixedDeltaTime;
    dt = std::min(dt, kMaxFrameSeconds);
    time.deltaTime = dt;
    SetRoutineClock(time.time);

    // Hooks run from here to the destructions: the scene is locked until the load.
    std::optional<Scene::Lock> lock(std::in_place, *scene_);

    // 1. Input: first what the downloads and the device brought since the last frame.
    GuardSystem(log, "downloads", [&] { downloads_->HandBack(); });
    GuardSystem(log, "device", [&] { expansionFiles_->Poll(time.time); });
    input.BeginFrame();
    for (auto& handler : inputHandlers) GuardSystem(log, "input", [&] { handler(*this); });

    // 2. Fixed physics steps.
    Scene& s = *scene_;
    s.RunPendingStarts();
    physicsAccumulator_ += dt;
    // A step of zero would keep the loop below from using up the time; NaN is caught by the same
    // form of test.
    if (!(time.fixedDeltaTime >= kMinFixedDeltaTime)) time.fixedDeltaTime = kMinFixedDeltaTime;
    const double step = time.fixedDeltaTime;
    // Time short of a step waits for the next frame: with a step of 0.02 and a frame of 0.05, two
    // steps run and 0.01 remains. The 1e-9 lets a step run when rounding left the sum a hair too
    // small.
    for (int steps = 0; physicsAccumulator_ >= step - 1e-9; ++steps) {
        if (steps == kMaxPhysicsStepsPerFrame) {
            // A long frame (a slow machine, a sim run with huge frames) would otherwise run
            // thousands of steps and make the next frame longer still.
            if (!physicsCapNoted_)
                log.Write(fmt::format("Physics: a frame of {} s is longer than {} physics steps; the simulation runs "
                                      "those and lets the rest go (said once)", dt, kMaxPhysicsStepsPerFrame));
            physicsCapNoted_ = true;
            physicsAccumulator_ = 0;
            break;
        }
        physicsAccumulator_ -= step;
        time.inFixedStep = true;
        // During a step, hooks that read deltaTime get the step's length; the frame's own length
        // is put back after it.
        time.deltaTime = time.fixedDeltaTime;
        s.RunFixedUpdate();
        for (auto& system : s.systems()) GuardSystem(log, "physics step", [&] { system->PhysicsStep(time.fixedDeltaTime); });
        time.inFixedStep = false;
        time.deltaTime = dt;
        // Runs after each step, so that a component created in one has had its Start before the
        // next step's FixedUpdate.
        s.RunPendingStarts();
    }

    // 3. Frame hooks.
    s.RunPendingStarts();
    s.RunUpdate();
    for (auto& system : s.systems()) GuardSystem(log, "frame update", [&] { system->AfterUpdate(dt); });

    // 4. and 5. Due invokes, then routines.
    s.scheduler().RunDueInvokes(time.time);
    s.scheduler().RunRoutines(time.time);

    // 6. Labels and rendering.
    s.RunOnGUI();
    for (auto& system : s.systems()) GuardSystem(log, "rendering", [&] { system->Render(); });

    // 7. Destruction.
    s.RunDestructions(time.time);

    // The clock moves only after the last hook, so everything in one frame sees the same
    // time.time.
    time.time += dt;
    time.timeSinceSceneLoad += dt;
    ++time.frameCount;
    // Must come before the load. A scene still locked would make LoadSceneNow put the request off
    // again, frame after frame, and the lock refers to the scene that the load destroys.
    lock.reset();

    // 8. Scene load.
    if (pendingLoad_) RunLoad();
}

}  // namespace vr
