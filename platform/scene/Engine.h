#pragma once
// The engine: the services that live for the whole run (log, stored settings, time, random
// numbers, input, application, content) and the running scene, driven one frame at a time.
//
// Each frame, in this order:
//   1. input: finished downloads and the device's news are handed back to the game (see
//      DownloadCache::HandBack), then the keys of the frame (the sim script and head tracking
//      act here)
//   2. zero or more fixed physics steps of `time.fixedDeltaTime` (0.02 s), as many as the
//      accumulated frame time gives (at most kMaxPhysicsStepsPerFrame): FixedUpdate hooks, then
//      each system's PhysicsStep (simulation and trigger reports)
//   3. the Update hooks, then each system's AfterUpdate (agents, animation, audio)
//   4. due invokes
//   5. routines
//   6. labels (OnGUI hooks) and rendering
//   7. destruction of objects whose time has come
//   8. a requested scene load replaces the scene
// The scene is locked through steps 1 to 7 (see Scene::locked).
// Pending Start hooks run before step 2, between physics steps, and before step 3, so that a
// component always starts before its first FixedUpdate or Update, even when created mid-frame.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Scene.h"
#include "platform/services/App.h"
#include "platform/services/Downloads.h"
#include "platform/services/ExpansionFiles.h"
#include "platform/services/Input.h"
#include "platform/services/Settings.h"

namespace vr {

struct EngineOptions {
    std::filesystem::path assetsDir;  // empty: the game's own content folder
    std::filesystem::path dataDir;    // empty: $XDG_DATA_HOME/vrshooter (~/.local/share/vrshooter)
    uint64_t seed = 1;
    bool logToStderr = true;
    bool logToFile = true;            // <dataDir>/vrshooter.log
    std::string logHeader = "vrshooter";  // the log file's first line for this run
    bool settingsInMemory = false;    // tests: no settings file at all
    // The headless simulation: a download started in one frame is done in the next, whatever the
    // network does (the frame waits for it), so runs repeat exactly.
    bool settleDownloads = false;
    std::filesystem::path installedBundle;  // empty: DefaultInstalledBundle()
    DeviceOptions device;             // empty storage: the desktop
};

// Options for an engine of a tool or a test on `assetsDir`: no log on stderr or in a file,
// stored settings in memory only.
EngineOptions QuietEngineOptions(std::filesystem::path assetsDir);

// The default content folder: $VRSHOOTER_ASSETS, else the folder next to the executable, else
// the source tree's assets/.
std::filesystem::path DefaultAssetsDir();
std::filesystem::path DefaultDataDir();
// The mission bundle installed with the game: "missions.bundle" next to the executable, else the
// one the build made.
std::filesystem::path DefaultInstalledBundle();
// What a bundle may name: the component types registered now (see BundleRules).
BundleRules RegisteredComponentTypes();

// One subsystem of the engine layer (physics, rendering...) as an engine takes it on when it
// starts: its component types go into the registry, its per-scene systems into every scene.
struct EngineModule {
    void (*registerComponents)(Registry& registry) = nullptr;
    void (*registerSystems)(Engine& engine) = nullptr;
};

class Engine {
public:
    // An engine with every subsystem of the engine layer (the list is in
    // platform/PlatformComponents.cpp, the one place that knows them all; the game's types are
    // registered by game/ComponentTable.h's RegisterGameComponents).
    explicit Engine(EngineOptions options = {});
    // An engine with only `modules`, in this order (their systems run in this order too).
    Engine(EngineOptions options, std::span<const EngineModule> modules);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineOptions& options() const { return options_; }
    Log log;
    Time time;
    Random random;
    Input input;
    App app;
    Settings& settings() { return *settings_; }
    Assets& assets() { return *assets_; }
    // The download cache in <dataDir>/downloads; the bundles it delivers are loaded (LoadBundle).
    DownloadCache& downloads() { return *downloads_; }
    // The app store's expansion files (the desktop, or a simulated phone).
    ExpansionFiles& expansionFiles() { return *expansionFiles_; }
    // The file address of the mission bundle installed with the game.
    std::string InstalledBundleAddress() const { return FileAddress(options_.installedBundle); }

    // --- Scenes ------------------------------------------------------------------------------
    // The running scene (an empty one named "" before any load).
    Scene& scene() { return *scene_; }
    const std::string& activeSceneName() const { return scene_->name(); }
    // Requests a load by name (build list or a loaded bundle's scenes) or by build-list number;
    // it happens at the end of the frame. A later request in the same frame replaces an earlier.
    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);
    bool sceneLoadPending() const { return pendingLoad_.has_value(); }
    // Loads at once (start-up, tools, tests). False, with the reason logged, when the name is
    // unknown or the file has problems; the current scene then stays. While hooks run the scene
    // is locked (Scene::locked): then the load cannot replace it under them, so it logs one line,
    // becomes a request for the end of the frame (as LoadScene) and returns false.
    bool LoadSceneNow(std::string_view name);
    bool LoadSceneFileNow(const std::filesystem::path& file, std::string name = "");
    // Makes scene `name` loadable from `file` (a bundle's scenes).
    void AddSceneSource(std::string name, std::filesystem::path file);
    // Loads a bundle for the rest of the run: its scenes become loadable by name and its files
    // visible as assets. Where the installed content has a scene or file of the same name, the
    // installed one is used: a bundle adds content, it never replaces the game's own. Loading
    // the same bundle again changes nothing.
    void LoadBundle(const std::shared_ptr<const Bundle>& bundle);
    const std::vector<std::shared_ptr<const Bundle>>& loadedBundles() const { return bundles_; }
    // The file of a loadable scene name, if any.
    std::optional<std::filesystem::path> SceneFile(std::string_view name) const;
    // Called after each scene load with the new scene's name (the sim records them).
    std::function<void(const std::string&)> onSceneLoaded;

    // --- Frames ------------------------------------------------------------------------------
    // Runs one frame of `dt` seconds (> 0; at most kMaxFrameSeconds, longer frames count as
    // that). A frame runs at most kMaxPhysicsStepsPerFrame physics steps: the physics time of a
    // longer frame beyond them is dropped (said once in the log), so the simulation falls behind
    // the game clock instead of freezing the game.
    void Frame(float dt);
    static constexpr float kMaxFrameSeconds = 1e6f;
    static constexpr int kMaxPhysicsStepsPerFrame = 50;
    static constexpr float kMinFixedDeltaTime = 1e-4f;  // a smaller (or no) step is raised to this
    // Called at the input moment of each frame (the sim script, head tracking).
    std::vector<std::function<void(Engine&)>> inputHandlers;

    // --- Subsystems --------------------------------------------------------------------------
    using SystemFactory = std::function<std::unique_ptr<SceneSystem>(Scene&)>;
    // Every scene loaded from now on gets one system made by `factory`.
    void RegisterSystem(SystemFactory factory);

    // Something the game keeps for the whole run, across scene loads (the in-headset
    // console's lines, say): made on first use.
    template <typename T>
    T& Keep();

private:
    std::unique_ptr<Scene> MakeScene(std::string name);
    void ReplaceScene(std::unique_ptr<Scene> next);
    // A loaded bundle's files were moved (the cache was cleared): find them at their new place.
    void MoveBundle(const std::filesystem::path& from, const std::filesystem::path& to);
    void RunLoad();

    EngineOptions options_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<DownloadCache> downloads_;
    std::unique_ptr<ExpansionFiles> expansionFiles_;
    std::vector<std::shared_ptr<const Bundle>> bundles_;
    std::unique_ptr<Assets> assets_;
    std::unique_ptr<Scene> scene_;
    std::vector<SystemFactory> systemFactories_;
    std::unordered_map<std::string, std::filesystem::path> extraScenes_;
    // A requested load: by name, or (from LoadSceneFileNow inside a hook) a file.
    struct PendingLoad {
        std::string name;
        std::filesystem::path file;
    };
    std::optional<PendingLoad> pendingLoad_;
    double physicsAccumulator_ = 0;
    bool physicsCapNoted_ = false;
    std::unordered_map<std::type_index, std::shared_ptr<void>> kept_;
};

template <typename T>
T& Engine::Keep() {
    auto& slot = kept_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

}  // namespace vr
