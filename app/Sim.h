#pragma once
// The headless run of the game (`vrshooter sim`) and the state dump (docs/dump-format.md).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/scene/Engine.h"

namespace vr {

struct SimOptions {
    std::string scene;                   // a scene name (build list); empty: the first scene
    std::filesystem::path sceneFile;     // or a scene file anywhere
    long long frames = 600;
    double dt = 1.0 / 60.0;
    uint64_t seed = 1;
    std::filesystem::path dataDir;       // empty: the user's data folder
    std::filesystem::path assetsDir;     // empty: the game's content
    std::filesystem::path script;
    std::filesystem::path dump;
    std::string untilScene;
    bool autoplay = false;
    bool quiet = false;                  // no log lines on stderr
    DeviceOptions device;                // --device-storage DIR, --device-fetch-from FILE: a simulated phone
};

// Called each frame at the input moment when --autoplay is on (set by the game's test player).
using AutoplayFactory = std::function<std::function<void(Engine&)>()>;
void SetAutoplayFactory(AutoplayFactory factory);

// Runs the simulation; returns the process exit code (0, or 2 for a bad scene/script).
// `prepare` is called once the engine exists and the scene is loaded (screenshots hook in here).
int RunSim(const SimOptions& options, const std::function<void(Engine&)>& afterFrames = {});

// The JSON dump of the engine's state at the end of a run.
struct SceneRange {
    std::string name;
    long long firstFrame = 0;
    long long lastFrame = -1;
};
nlohmann::json DumpState(Engine& engine, const std::vector<SceneRange>& scenes, long long frames,
                         const SimOptions& options);

// `vrshooter validate DIR`: every scene and template against the registry. Prints the problems;
// returns the exit code (0 when none).
int RunValidate(const std::filesystem::path& assetsDir);

// `vrshooter pack DIR --out FILE [--scene NAME]...`: a scene bundle of the content folder DIR
// (docs/bundles.md). Prints what went in; returns 0, or 1 with the reason.
struct PackOptions {
    std::filesystem::path folder;
    std::filesystem::path out;
    std::vector<std::string> scenes;     // empty: every scene, in the folder's build.json order
};
int RunPack(const PackOptions& options);

}  // namespace vr
