#pragma once
// The headless run of the game (`vrshooter sim`) and the state dump (docs/dump-format.md).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// DumpState hands back the dump whole: callers write or read it.
#include <nlohmann/json.hpp>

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
    // Content folders searched before it, the last first (a level's own templates, materials...).
    std::vector<std::filesystem::path> extraAssets;
    std::vector<std::string> settings;   // "KEY=VALUE" stored settings written before the scene loads
    std::filesystem::path script;
    std::filesystem::path dump;
    std::string untilScene;
    bool autoplay = false;
    bool quiet = false;                  // no log lines on stderr
    DeviceOptions device;                // --device-storage DIR, --device-fetch-from FILE: a simulated phone
    std::string logHeader = "vrshooter sim";  // the log file's first line for this run
};

// Called each frame at the input moment when --autoplay is on (set by the game's test player).
using AutoplayFactory = std::function<std::function<void(Engine&)>()>;
void SetAutoplayFactory(AutoplayFactory factory);

// Runs the simulation; returns the process exit code: 0; 1 when the run did not do what it was
// asked to show (`untilScene` never loaded, a script's expect line failed or never ran; each
// says so on stderr); 2 for a bad scene, script or option.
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

// `vrshooter validate [TARGET]`: a content folder (every scene and template in it), or one scene
// or template file checked against the game's content (DefaultAssetsDir); empty: the game's
// content. Prints each problem once (a broken template or material with the places that use
// it), then the configuration warnings, then a summary line unless `quiet`. Returns the exit
// code: 0 when there are no problems (warnings do not fail), 1 with problems, 2 when the target
// is neither a folder nor a file.
int RunValidate(const std::filesystem::path& target, bool quiet = false);

// `vrshooter pack DIR --out FILE [--scene NAME]...`: a scene bundle of the content folder DIR
// (docs/bundles.md). Prints what went in; returns 0, or 1 with the reason.
struct PackOptions {
    std::filesystem::path folder;
    std::filesystem::path out;
    std::vector<std::string> scenes;     // empty: every scene, in the folder's build.json order
    bool quiet = false;                  // no summary line; problems still go to stderr
};
int RunPack(const PackOptions& options);

}  // namespace vr
