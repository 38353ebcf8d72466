/*
 * Runs a scene for a number of fixed-length frames without a window, and can write the engine's
 * final state as JSON. RunSim checks its options, loads the scene, steps the engine, then settles
 * the script, calls the caller's hook, writes the dump and works out the exit code, in that order.
 * A scene-loaded callback shares the frame counter with the loop and records which frames each
 * scene covered; DumpState puts those ranges in its output. RunPack is separate: it bundles a
 * content folder using the registered component types.
 */
#include "app/Sim.h"

#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/SimScript.h"
#include "platform/scene/SceneLoader.h"

namespace vr {

namespace fs = std::filesystem;

// Holding the factory in a function-local static means it is constructed on first use, so
// SetAutoplayFactory works even when called during static initialisation of another source file.
static AutoplayFactory& Autoplay() {
    static AutoplayFactory factory;
    return factory;
}

void SetAutoplayFactory(AutoplayFactory factory) { Autoplay() = std::move(factory); }

// Builds the dump from the live engine, so it must be called before the engine goes away.
// CatchUpPoses comes first because the positions and rotations below are read from the objects.
nlohmann::json DumpState(Engine& engine, const std::vector<SceneRange>& scenes, long long frames,
                         const SimOptions& options) {
    // Every part where it truly stands, seen or not.
    engine.scene().CatchUpPoses();
    Json out;
    out["format"] = 1;
    out["seed"] = options.seed;
    out["dt"] = options.dt;
    out["frames"] = frames;
    out["time"] = engine.time.time;
    out["scene"] = engine.activeSceneName();
    Json ranges = Json::array();
    for (const auto& r : scenes) ranges.push_back({{"name", r.name}, {"firstFrame", r.firstFrame}, {"lastFrame", r.lastFrame}});
    out["scenes"] = ranges;
    out["log"] = engine.log.Captured();
    Json settings = Json::object();
    for (const auto& [k, v] : engine.settings().All()) settings[k] = v;
    out["settings"] = settings;
    Json objects = Json::array();
    for (const auto& o : engine.scene().objects()) {
        Json jo;
        jo["name"] = o->name;
        jo["path"] = o->Path();
        jo["tag"] = o->tag;
        jo["layer"] = static_cast<int>(o->layer);
        jo["active"] = o->activeInHierarchy();
        jo["activeSelf"] = o->activeSelf();
        FieldCodec<Vec3>::Save(o->position(), jo["position"]);
        FieldCodec<Vec3>::Save(o->eulerAngles(), jo["rotation"]);
        Json comps = Json::array();
        for (const auto& c : o->components()) {
            Json jc;
            jc["type"] = c->type().name;
            jc["enabled"] = c->enabled();
            Json fields = Json::object();
            // Indexing fields by name creates the entry, and save fills it in place through the
            // reference.
            for (const auto& f : c->type().fields) f.save(*c, fields[f.name]);
            jc["fields"] = fields;
            // The "live" key is left out for types that declare no live values, while "fields" is
            // present even when empty.
            if (!c->type().live.empty()) {
                Json live = Json::object();
                for (const auto& l : c->type().live) l.get(*c, live[l.name]);
                jc["live"] = std::move(live);
            }
            comps.push_back(std::move(jc));
        }
        jo["components"] = std::move(comps);
        objects.push_back(std::move(jo));
    }
    out["objects"] = std::move(objects);
    return out;
}

int RunSim(const SimOptions& options, const std::function<void(Engine&)>& afterFrames) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(options.dt > 0 && options.dt <= Engine::kMaxFrameSeconds)) {
        std::cerr << "sim: --dt must be a frame time in seconds above 0 and at most " << Engine::kMaxFrameSeconds << "\n";
        return 2;
    }
    EngineOptions eo;
    eo.assetsDir = options.assetsDir;
    eo.dataDir = options.dataDir;
    eo.seed = options.seed;
    eo.logToStderr = !options.quiet;
    eo.settleDownloads = true;
    eo.device = options.device;
    eo.logHeader = options.logHeader;
    Engine engine(eo);
    engine.time.clockFollowsGameTime = true;

    for (const auto& folder : options.extraAssets) {
        if (!fs::is_directory(folder)) {
            std::cerr << "sim: --assets-extra " << folder << " is not a folder\n";
            return 2;
        }
        engine.assets().AddOverlay(folder);
    }
    for (const auto& setting : options.settings) {
        // Splits at the first '=', so "a=b=c" stores "b=c" under "a". An empty value is passed on,
        // but an empty key is refused.
        const size_t eq = setting.find('=');
        std::string error;
        if (eq == std::string::npos || eq == 0) error = "expected KEY=VALUE";
        else ApplySetting(engine.settings(), setting.substr(0, eq), "", setting.substr(eq + 1), error);
        if (!error.empty()) {
            std::cerr << "sim: --setting " << setting << ": " << error << "\n";
            return 2;
        }
    }
    // Checked before the run, so a mistyped folder does not cost a whole simulation.
    if (!options.dump.empty() && options.dump.has_parent_path() && !fs::is_directory(options.dump.parent_path())) {
        std::cerr << "sim: cannot write the dump to " << options.dump << ": its folder does not exist\n";
        return 2;
    }

    SimScript script;
    if (!options.script.empty()) {
        std::string error;
        if (!script.Load(options.script, error)) {
            std::cerr << error << "\n";
            return 2;
        }
    }

    long long frame = 0;
    std::vector<SceneRange> ranges;
    bool reachedUntil = false;
    // Fires on each load, including the first. A scene loaded during frame 9 closes the previous
    // range at 9 and opens its own at 10, the first frame it can run. The -1 marks a range still
    // open. It captures locals by reference, so frame and ranges must outlive the engine's use of
    // it.
    engine.onSceneLoaded = [&](const std::string& name) {
        if (!ranges.empty()) ranges.back().lastFrame = frame;
        ranges.push_back({name, frame + 1, -1});
        if (!options.untilScene.empty() && name == options.untilScene) reachedUntil = true;
    };

    // A scene asked for by a name the run does not know: say which names it knows.
    auto knownScenes = [&] {
        std::string names;
        for (const auto& listed : engine.assets().buildList()) names += (names.empty() ? "" : ", ") + listed;
        return names.empty() ? std::string("none") : names;
    };
    // Asked before loading so the message can list the known names. A scene file, if given too,
    // still takes precedence below, but a bad name fails either way.
    if (!options.scene.empty() && !engine.SceneFile(options.scene)) {
        std::cerr << "sim: no scene '" << options.scene << "' in the build list (scenes: " << knownScenes() << ")\n";
        return 2;
    }

    bool loaded;
    if (!options.sceneFile.empty()) {
        loaded = engine.LoadSceneFileNow(options.sceneFile);
    } else if (!options.scene.empty()) {
        loaded = engine.LoadSceneNow(options.scene);
    } else if (!engine.assets().buildList().empty()) {
        loaded = engine.LoadSceneNow(engine.assets().buildList().front());
    } else {
        engine.log.Write("sim: no scene given and the build list is empty");
        loaded = false;
    }
    if (!loaded) return 2;
    // The callback gave the starting scene first frame 1, as if it had loaded during frame 0. It
    // was loaded before the loop, so its range begins at 0. This relies on a successful load
    // having added a range.
    ranges.back().firstFrame = 0;

    script.Attach(engine);
    if (options.autoplay) {
        // The factory is empty until SetAutoplayFactory has been called, and calling an empty
        // std::function would throw.
        if (!Autoplay()) {
            engine.log.Write("sim: --autoplay is not available in this build");
            return 2;
        }
        engine.inputHandlers.push_back(Autoplay()());
    }

    const float dt = static_cast<float>(options.dt);
    // Uses the captured counter rather than a loop-local one, because the scene callback reads it.
    // The stop conditions are tested between frames, so the frame that loads untilScene is
    // completed and counted. If the starting scene is already untilScene, no frame runs.
    for (frame = 0; frame < options.frames && !reachedUntil && !engine.app.quitRequested(); ++frame) engine.Frame(dt);
    if (!ranges.empty()) {
        // A scene loaded at the end of the last frame ran in none: it shows that frame, as the
        // scene it replaced does.
        SceneRange& last = ranges.back();
        // After the loop, frame holds the number of frames run: with 600 run, the last index is
        // 599. A scene loaded during frame 599 has first frame 600, which the next line pulls back
        // to 599.
        last.lastFrame = frame - 1;
        if (last.firstFrame > last.lastFrame) last.firstFrame = last.lastFrame;
    }
    // Comes before the failures are read below, so whatever Finish adds to them counts toward the
    // exit code.
    script.Finish(engine);
    // The hook sees the engine in its final state, before the dump is built, so changes it makes
    // would show in the dump.
    if (afterFrames) afterFrames(engine);

    if (!options.dump.empty()) {
        std::ofstream out(options.dump);
        // Log lines and stored strings can hold any bytes; the dump stays valid UTF-8 JSON.
        if (out) out << DumpState(engine, ranges, frame, options).dump(1, ' ', false, Json::error_handler_t::replace) << "\n";
        // A full disk only shows when the buffered text reaches it.
        if (out) out.close();
        // Covers a failed open, write or close alike, since each leaves the stream in a failed
        // state.
        if (!out) {
            std::cerr << "sim: cannot write the dump to " << options.dump << "\n";
            return 2;
        }
    }
    for (const auto& failure : script.failures()) std::cerr << "sim script " << failure << "\n";
    // A failed expectation does not suppress the dump, which has already been written by now. A
    // dump that cannot be written returns 2 before any script failure is printed.
    int result = script.failures().empty() ? 0 : 1;
    if (!options.untilScene.empty() && !reachedUntil) {
        std::cerr << "sim: the scene '" << options.untilScene << "' did not load in " << frame << " frames (the run ended in '"
                  << engine.activeSceneName() << "')";
        if (!engine.SceneFile(options.untilScene)) std::cerr << "; it is no scene the run knows (scenes: " << knownScenes() << ")";
        std::cerr << "\n";
        result = 1;
    }
    return result;
}

// The engine runs no scene here. It must be created before RegisteredComponentTypes is read, and
// it keeps its settings in memory and writes no log, so packing leaves no such files behind.
int RunPack(const PackOptions& options) {
    // An engine registers the engine's own component types beside the game's.
    EngineOptions eo;
    eo.assetsDir = options.folder;
    eo.logToStderr = false;
    eo.logToFile = false;
    eo.settingsInMemory = true;
    Engine engine(eo);
    std::string error;
    auto scenes = PackBundle(options.folder, options.out, options.scenes, RegisteredComponentTypes(), error);
    if (!scenes) {
        std::cerr << "pack: " << error << "\n";
        return 1;
    }
    if (options.quiet) return 0;
    std::string names;
    for (const auto& scene : *scenes) names += (names.empty() ? "" : ", ") + Bundle::SceneName(scene);
    std::cout << "pack: " << options.out.string() << ": " << scenes->size() << " scenes (" << names << ")\n";
    return 0;
}

}  // namespace vr
