// vrshooter: the game and its tools.
//   vrshooter play        the game in a window
//   vrshooter sim         headless, deterministic run of a scene (designers' level tests)
//   vrshooter screenshot  a rendered frame of a scene, as PNG
//   vrshooter validate    every scene and template checked against the component registry
//   vrshooter pack        a scene bundle made from a content folder
//   vrshooter components  the reference of every component a scene may use

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/Components.h"
#include "app/Presentation.h"
#include "app/Sim.h"
#include "game/ComponentTable.h"
#include "platform/scene/Registry.h"

using namespace vr;

namespace {

// A whole number from `min` to `max`, said in words when it is not ("--frames: expected a whole
// number from 0 to 100000000, got -1").
CLI::Validator WholeNumber(long long min, unsigned long long max) {
    // Made once here and copied into the validator, which outlives this call and uses it for each
    // refused value.
    const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            bool ok = false;
            // A leading minus is parsed as signed, everything else as unsigned, so that the upper
            // limit can be as high as UINT64_MAX. A negative value needs no test against max,
            // which is unsigned.
            if (!text.empty() && text[0] == '-') {
                long long v = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                ok = ec == std::errc() && end == text.data() + text.size() && v >= min;
            } else {
                unsigned long long v = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                // from_chars must use up the whole text: "12x" stops at the x and is refused, and
                // so is a number too large for the type. The min <= 0 test keeps a negative min
                // from being cast to a huge unsigned number that would refuse everything. With 16
                // to 16384, "15" fails and "16" passes.
                ok = ec == std::errc() && end == text.data() + text.size() && v <= max &&
                     (min <= 0 || v >= static_cast<unsigned long long>(min));
            }
            // CLI11 takes an empty string as success and any other text as the error to show.
            return ok ? std::string() : "expected " + range + ", got " + text;
        },
        std::to_string(min) + ".." + std::to_string(max));
}

// A number above 0 (and at most `max`), said in words.
CLI::Validator PositiveNumber(double max, const char* unit) {
    // The unit only makes the message readable; the value is not converted.
    const std::string range = std::string("a number of ") + unit + " above 0, at most " + CLI::detail::to_string(max);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double v = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // The comparisons also turn away what from_chars accepts as a number but no option can
            // use: "nan" fails v > 0 and "inf" fails v <= max. With a max of 1, "0.5" passes, "0"
            // and "1.5" do not, and "1/60" is refused because parsing stops at the slash.
            const bool ok = ec == std::errc() && end == text.data() + text.size() && v > 0 && v <= max;
            return ok ? std::string() : "expected " + range + ", got " + text;
        },
        std::string("above 0, at most ") + CLI::detail::to_string(max));
}

constexpr long long kMaxFrames = 100000000;  // about 19 days of game time at 60 frames a second

// Shared by sim and screenshot. The options keep references to the members of `o` and are written
// during parse, so `o` must outlive the parse.
void AddSimOptions(CLI::App& cmd, SimOptions& o) {
    cmd.add_option("--scene", o.scene, "scene name from the build list (default: the first)");
    cmd.add_option("--scene-file", o.sceneFile, "a scene file to run instead");
    cmd.add_option("--frames", o.frames, "number of frames to run")->check(WholeNumber(0, kMaxFrames));
    cmd.add_option("--dt", o.dt, "frame time in seconds")->check(PositiveNumber(1, "seconds"));
    // The full unsigned 64-bit range is allowed, up to 18446744073709551615, which is why
    // WholeNumber takes an unsigned max.
    cmd.add_option("--seed", o.seed, "random seed for the whole run")->check(WholeNumber(0, UINT64_MAX));
    // The default folders are looked up while the options are being built, so this runs at every
    // start, whichever verb is given, to show the real paths in the help.
    cmd.add_option("--data-dir", o.dataDir, "folder for the stored settings and the log (default: " +
                                                DefaultDataDir().string() + ")");
    cmd.add_option("--assets", o.assetsDir, "content folder (default: " + DefaultAssetsDir().string() +
                                                ", or $VRSHOOTER_ASSETS)");
    // The existence check runs during parse, so a mistyped folder ends the program before any
    // scene is loaded.
    cmd.add_option("--assets-extra", o.extraAssets,
                   "a content folder searched before the game's (a level's own templates and materials); repeatable")
        ->check(CLI::ExistingDirectory);
    cmd.add_option("--setting", o.settings,
                   "KEY=VALUE: a stored setting written before the scene loads (2 is an int, 2.0 a float, "
                   "else a string); repeatable");
    cmd.add_option("--script", o.script, "sim script (docs/sim-script.md)")->check(CLI::ExistingFile);
    cmd.add_flag("--quiet", o.quiet, "keep log lines off stderr");
}

// A simulated phone for the expansion-file loader (platform/services/ExpansionFiles.h).
void AddDeviceOptions(CLI::App& cmd, DeviceOptions& d) {
    // The folder and the file must already exist when the command line is parsed. The delay may be
    // 0, unlike --dt, which has to be above 0.
    cmd.add_option("--device-storage", d.storage, "simulate a phone whose external storage is this folder")
        ->check(CLI::ExistingDirectory);
    cmd.add_option("--device-fetch-from", d.fetchFrom, "on the simulated phone, the store's fetch delivers this file as the main expansion file")
        ->check(CLI::ExistingFile);
    cmd.add_option("--device-fetch-delay", d.fetchDelay, "seconds of game time from the fetch to the file in place (default 2)")
        ->check(CLI::NonNegativeNumber);
}

// --stereo / --mono pin the view for the run; --viewer picks a built-in viewer profile.
void AddViewOptions(CLI::App& cmd, std::optional<bool>& stereo, std::string& viewer) {
    // `stereo` has three states: true, false, or empty when neither flag is given, which leaves
    // the choice to the scene. Giving both flags is a parse error because of the excludes below.
    auto* on = cmd.add_flag_callback("--stereo", [&stereo] { stereo = true; }, "one view per eye, whatever the scene says");
    auto* off = cmd.add_flag_callback("--mono", [&stereo] { stereo = false; }, "one view, whatever the scene says");
    on->excludes(off);
    cmd.add_option("--viewer", viewer, "viewer profile (default: the stored one)")->check(CLI::IsMember({"wide", "narrow"}));
}

}  // namespace

int main(int argc, char** argv) {
    // Registration comes before anything else, because the verbs that load, check or list
    // components work from this registry.
    RegisterGameComponents(Registry::Global());
    RegisterAutoplay();

    CLI::App app{"vrshooter: a gaze-aimed shooter for a head-mounted viewer"};
    // Makes the help show each option's starting value, taken from the options structs.
    // Subcommands inherit this setting when they are created, so it has to stand before the first
    // add_subcommand.
    app.option_defaults()->always_capture_default();
    // Exactly one verb must be given; none at all is a parse error.
    app.require_subcommand(1);

    // Each verb has its own options object here in main. Parsing fills them through references,
    // and only the one whose verb was given is used afterwards.
    SimOptions sim;
    auto* simCmd = app.add_subcommand("sim", "run a scene headless and deterministic");
    AddSimOptions(*simCmd, sim);
    // These belong to sim alone and so stay out of AddSimOptions, which screenshot uses as well.
    simCmd->add_option("--dump", sim.dump, "write the final state as JSON (docs/dump-format.md)");
    simCmd->add_option("--until-scene", sim.untilScene, "stop when this scene loads; exit 1 if it never does");
    simCmd->add_flag("--autoplay", sim.autoplay, "a test player turns the head to the nearest target");
    AddDeviceOptions(*simCmd, sim.device);

    // play does not use AddSimOptions: it has no frame count, frame time or script, so the options
    // it shares with sim are declared again here. A change to one of them has to be made in both
    // places.
    PlayOptions play;
    auto* playCmd = app.add_subcommand("play", "the game in a window");
    playCmd->footer(PlayControlsText());
    playCmd->add_option("--scene", play.scene, "scene name from the build list (default: the first)");
    playCmd->add_option("--scene-file", play.sceneFile, "a scene file to play instead");
    playCmd->add_option("--assets", play.assetsDir, "content folder (default: the game's own)");
    playCmd->add_option("--data-dir", play.dataDir, "folder for the stored settings and the log");
    playCmd->add_option("--seed", play.seed, "random seed for the whole run")->check(WholeNumber(0, UINT64_MAX));
    AddViewOptions(*playCmd, play.stereo, play.viewer);
    playCmd->add_option("--ipd", play.ipdMm, "distance between the lenses, mm (0: the viewer's)")
        ->check(PositiveNumber(200, "millimetres"));
    playCmd->add_option("--width", play.width, "window width in pixels")->check(WholeNumber(16, 16384));
    playCmd->add_option("--height", play.height, "window height in pixels")->check(WholeNumber(16, 16384));
    playCmd->add_flag("--fullscreen", play.fullscreen, "fill the screen");
    AddDeviceOptions(*playCmd, play.device);
    playCmd->add_flag("--quiet", play.quiet, "keep log lines off stderr");

    ScreenshotOptions shot;
    auto* shotCmd = app.add_subcommand("screenshot", "run a scene like sim, then draw its last frame to a PNG file");
    // A screenshot is a sim run followed by a drawing, so the run's options go into the nested
    // `sim` and the picture's into `shot` itself.
    AddSimOptions(*shotCmd, shot.sim);
    shotCmd->add_flag("--autoplay", shot.sim.autoplay, "a test player turns the head to the nearest target");
    // required() makes a missing --out a parse error, so the scene is not run first only to have
    // nowhere to put the picture.
    shotCmd->add_option("--out", shot.out, "the PNG file to write (its folder must exist)")->required();
    shotCmd->add_option("--width", shot.width, "picture width in pixels")->check(WholeNumber(16, 8192));
    shotCmd->add_option("--height", shot.height, "picture height in pixels")->check(WholeNumber(16, 8192));
    AddViewOptions(*shotCmd, shot.stereo, shot.viewer);
    // The simulated phone belongs to the run, hence the nested `sim` here too.
    AddDeviceOptions(*shotCmd, shot.sim.device);

    std::string validateTarget;
    bool validateQuiet = false;
    auto* validateCmd = app.add_subcommand("validate", "check scenes and templates against the registry");
    // Optional and without an existence check here. It stays empty when not given and is handed to
    // RunValidate as it is.
    validateCmd->add_option("target", validateTarget,
                            "a content folder (every file in it), or one scene or template file checked against the "
                            "game's content (default: the game's content folder)");
    validateCmd->add_flag("--quiet", validateQuiet, "print only the problems, not the summary line");

    PackOptions pack;
    auto* packCmd = app.add_subcommand("pack", "make a scene bundle of a content folder (docs/bundles.md)");
    // Both the folder and --out are required. The folder must exist already, while the bundle file
    // is not checked here.
    packCmd->add_option("dir", pack.folder, "content folder: scenes/ and the files they use")->required()
        ->check(CLI::ExistingDirectory);
    packCmd->add_option("--out,-o", pack.out, "the bundle file to write")->required();
    packCmd->add_option("--scene", pack.scenes, "a scene to pack, by name; repeat in order (default: every scene)");
    packCmd->add_flag("--quiet", pack.quiet, "print only the problems, not the summary line");


    std::string componentName;
    bool markdown = false;
    auto* componentsCmd = app.add_subcommand("components", "the reference of every component a scene may use");
    // An empty name stands for all components.
    componentsCmd->add_option("name", componentName, "one component type (default: all)");
    componentsCmd->add_flag("--markdown", markdown, "as docs/components.md (scripts/gen-docs writes it)");
    // The callback ignores its count and does nothing; it is there so that a script can pass
    // --quiet to this verb without a parse error.
    componentsCmd->add_flag("--quiet", [](int64_t) {}, "accepted for every verb; this one writes no log");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a request for help as a ParseError too, with exit code 0. exit() prints
        // the help or the error and returns the matching code.
        const int code = app.exit(e);
        // Every real mistake on the command line ends with 2 instead of CLI11's own codes, the
        // same value as the check for sim below. Help falls through and returns 0. The hint is
        // printed after CLI11's message, and only if there is one.
        if (e.get_exit_code() != 0) {
            if (std::string hint = HintForArguments(app, argc, argv); !hint.empty()) std::cerr << hint << "\n";
            return 2;
        }
        return code;
    }

    // From here one verb has been parsed, and the result of its function becomes the exit code of
    // the process.
    if (simCmd->parsed()) {
        // Tested after the parse because each option is valid by itself; only the pair leaves open
        // which scene to run.
        if (!sim.scene.empty() && !sim.sceneFile.empty()) {
            std::cerr << "sim: give --scene or --scene-file, not both\n";
            return 2;
        }
        // The command line is kept as the log's header. sim and screenshot set it, play does not.
        sim.logHeader = CommandLineText(argc, argv);
        return RunSim(sim);
    }
    if (playCmd->parsed()) return RunPlay(play);
    if (shotCmd->parsed()) {
        shot.sim.logHeader = CommandLineText(argc, argv);
        return RunScreenshot(shot);
    }
    if (packCmd->parsed()) return RunPack(pack);
    if (validateCmd->parsed()) return RunValidate(validateTarget, validateQuiet);
    if (componentsCmd->parsed()) return PrintComponents(std::cout, componentName, markdown);
    // Not reached after a successful parse, since require_subcommand(1) has made sure that one of
    // the verbs above was given.
    return 0;
}
