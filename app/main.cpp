// vrshooter: the game and its tools.
//   vrshooter play        the game in a window
//   vrshooter sim         headless, deterministic run of a scene (designers' level tests)
//   vrshooter screenshot  a rendered frame of a scene, as PNG
//   vrshooter validate    every scene and template checked against the component registry
//   vrshooter pack        a scene bundle made from a content folder

#include <CLI/CLI.hpp>

#include <iostream>

#include "app/Autoplay.h"
#include "app/Presentation.h"
#include "app/Sim.h"
#include "game/ComponentTable.h"
#include "platform/scene/Registry.h"

using namespace vr;

static void AddSimOptions(CLI::App& cmd, SimOptions& o) {
    cmd.add_option("--scene", o.scene, "scene name from the build list (default: the first)");
    cmd.add_option("--scene-file", o.sceneFile, "a scene file to run instead");
    cmd.add_option("--frames", o.frames, "number of frames to run")->check(CLI::NonNegativeNumber);
    cmd.add_option("--dt", o.dt, "frame time in seconds")->check(CLI::PositiveNumber);
    cmd.add_option("--seed", o.seed, "random seed for the whole run");
    cmd.add_option("--data-dir", o.dataDir, "folder for the stored settings and the log");
    cmd.add_option("--assets", o.assetsDir, "content folder (default: the game's own)");
    cmd.add_option("--script", o.script, "sim script (docs/sim-script.md)")->check(CLI::ExistingFile);
}

// A simulated phone for the expansion-file loader (platform/services/ExpansionFiles.h).
static void AddDeviceOptions(CLI::App& cmd, DeviceOptions& d) {
    cmd.add_option("--device-storage", d.storage, "simulate a phone whose external storage is this folder")
        ->check(CLI::ExistingDirectory);
    cmd.add_option("--device-fetch-from", d.fetchFrom, "on the simulated phone, the store's fetch delivers this file as the main expansion file")
        ->check(CLI::ExistingFile);
    cmd.add_option("--device-fetch-delay", d.fetchDelay, "seconds of game time from the fetch to the file in place (default 2)")
        ->check(CLI::NonNegativeNumber);
}

// --stereo / --mono pin the view for the run; --viewer picks a built-in viewer profile.
static void AddViewOptions(CLI::App& cmd, std::optional<bool>& stereo, std::string& viewer) {
    auto* on = cmd.add_flag_callback("--stereo", [&stereo] { stereo = true; }, "one view per eye, whatever the scene says");
    auto* off = cmd.add_flag_callback("--mono", [&stereo] { stereo = false; }, "one view, whatever the scene says");
    on->excludes(off);
    cmd.add_option("--viewer", viewer, "viewer profile (default: the stored one)")->check(CLI::IsMember({"wide", "narrow"}));
}

int main(int argc, char** argv) {
    RegisterGameComponents(Registry::Global());
    RegisterAutoplay();

    CLI::App app{"vrshooter: a gaze-aimed shooter for a head-mounted viewer"};
    app.require_subcommand(1);

    SimOptions sim;
    auto* simCmd = app.add_subcommand("sim", "run a scene headless and deterministic");
    AddSimOptions(*simCmd, sim);
    simCmd->add_option("--dump", sim.dump, "write the final state as JSON (docs/dump-format.md)");
    simCmd->add_option("--until-scene", sim.untilScene, "stop when this scene loads");
    simCmd->add_flag("--autoplay", sim.autoplay, "a test player turns the head to the nearest target");
    simCmd->add_flag("--quiet", sim.quiet, "keep log lines off stderr");
    AddDeviceOptions(*simCmd, sim.device);

    PlayOptions play;
    auto* playCmd = app.add_subcommand("play", "the game in a window");
    playCmd->add_option("--scene", play.scene, "scene name from the build list (default: the first)");
    playCmd->add_option("--scene-file", play.sceneFile, "a scene file to play instead");
    playCmd->add_option("--assets", play.assetsDir, "content folder (default: the game's own)");
    playCmd->add_option("--data-dir", play.dataDir, "folder for the stored settings and the log");
    playCmd->add_option("--seed", play.seed, "random seed for the whole run");
    AddViewOptions(*playCmd, play.stereo, play.viewer);
    playCmd->add_option("--ipd", play.ipdMm, "distance between the lenses, mm (default: the viewer's)")
        ->check(CLI::PositiveNumber);
    playCmd->add_option("--width", play.width, "window width in pixels")->check(CLI::PositiveNumber);
    playCmd->add_option("--height", play.height, "window height in pixels")->check(CLI::PositiveNumber);
    playCmd->add_flag("--fullscreen", play.fullscreen, "fill the screen");
    AddDeviceOptions(*playCmd, play.device);

    ScreenshotOptions shot;
    auto* shotCmd = app.add_subcommand("screenshot", "run a scene like sim, then draw its last frame to a PNG file");
    AddSimOptions(*shotCmd, shot.sim);
    shotCmd->add_flag("--autoplay", shot.sim.autoplay, "a test player turns the head to the nearest target");
    shotCmd->add_option("--out", shot.out, "the PNG file to write")->required();
    shotCmd->add_option("--width", shot.width, "picture width in pixels")->check(CLI::PositiveNumber);
    shotCmd->add_option("--height", shot.height, "picture height in pixels")->check(CLI::PositiveNumber);
    AddViewOptions(*shotCmd, shot.stereo, shot.viewer);
    AddDeviceOptions(*shotCmd, shot.sim.device);

    std::string validateDir;
    auto* validateCmd = app.add_subcommand("validate", "check every scene and template against the registry");
    validateCmd->add_option("dir", validateDir, "content folder (default: the game's own)");

    PackOptions pack;
    auto* packCmd = app.add_subcommand("pack", "make a scene bundle of a content folder (docs/bundles.md)");
    packCmd->add_option("dir", pack.folder, "content folder: scenes/ and the files they use")->required()
        ->check(CLI::ExistingDirectory);
    packCmd->add_option("--out,-o", pack.out, "the bundle file to write")->required();
    packCmd->add_option("--scene", pack.scenes, "a scene to pack, by name; repeat in order (default: every scene)");

    CLI11_PARSE(app, argc, argv);

    if (simCmd->parsed()) {
        if (!sim.scene.empty() && !sim.sceneFile.empty()) {
            std::cerr << "sim: give --scene or --scene-file, not both\n";
            return 2;
        }
        return RunSim(sim);
    }
    if (playCmd->parsed()) return RunPlay(play);
    if (shotCmd->parsed()) return RunScreenshot(shot);
    if (packCmd->parsed()) return RunPack(pack);
    if (validateCmd->parsed()) return RunValidate(validateDir.empty() ? DefaultAssetsDir() : std::filesystem::path(validateDir));
    return 0;
}
