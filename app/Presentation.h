#pragma once
// The two verbs that draw: `vrshooter play` (the game in a window, in real time) and
// `vrshooter screenshot` (a scene run like `sim`, then drawn offscreen to a PNG file).

#include <filesystem>
#include <optional>
#include <string>

#include "app/Sim.h"

namespace vr {

struct PlayOptions {
    std::string scene;                   // --scene NAME (build list); empty: the first scene
    std::filesystem::path sceneFile;     // --scene-file FILE instead
    std::filesystem::path assetsDir;     // --assets DIR
    std::filesystem::path dataDir;       // --data-dir DIR
    uint64_t seed = 1;                   // --seed N
    std::optional<bool> stereo;          // --stereo / --mono: pins the mode for the run
    std::string viewer;                  // --viewer wide|narrow (else the stored "ViewerProfile")
    float ipdMm = 0;                     // --ipd MM (0: the profile's or the stored one)
    int width = 1280, height = 720;      // --width, --height of the window
    bool fullscreen = false;             // --fullscreen
    DeviceOptions device;                // --device-storage DIR, --device-fetch-from FILE
    bool quiet = false;                  // --quiet: no log lines on stderr
};

// The controls of `play`, for its --help, the README and the first seconds on screen.
std::string PlayControlsText();

struct ScreenshotOptions {
    SimOptions sim;                      // the same options as `sim` (--scene, --frames, --dt, --script...)
    std::filesystem::path out;           // --out FILE.png (required)
    int width = 1280, height = 720;      // --width, --height
    std::optional<bool> stereo;          // --stereo / --mono
    std::string viewer;                  // --viewer wide|narrow
};

// Returns the process exit code: 0; 2 for a bad scene or option; 3 when there is no display
// (the message says so; scripts/run then runs the headless demo).
int RunPlay(const PlayOptions& options);
// Returns 0, or 2 for a bad scene/script/option, or 3 when no GL context can be made.
int RunScreenshot(const ScreenshotOptions& options);

}  // namespace vr
