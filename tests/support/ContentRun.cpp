/*
 * Runs the simulator inside the test process and reads back the JSON dump it writes. Each
 * ContentRun owns a scratch folder that holds the stored settings, the dump and an optional
 * script, and that lasts as long as the object. Run fills in the options, calls RunSim and parses
 * the dump. The free functions then search that dump, and the lookups build on each other: text
 * from fields, fields from a component, a component from an object.
 */
#include "tests/support/ContentRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>

#include "app/Autoplay.h"
#include "app/Sim.h"
#include "game/ComponentTable.h"

namespace vr::test {

namespace fs = std::filesystem;

ContentRun::ContentRun() {
    RegisterGameComponents(Registry::Global());
    RegisterAutoplay();
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, and the counter separates
    // objects within one program.
    dir_ = fs::temp_directory_path() / ("vrshooter-run-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

ContentRun::~ContentRun() {
    // Passing an error code keeps remove_all from throwing, which would end the program if it
    // happened in a destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

Json ContentRun::Run(const std::string& scene, long long frames, bool autoplay, const std::string& untilScene,
                     const std::string& script) {
    SimOptions o;
    o.scene = scene;
    o.frames = frames;
    o.assetsDir = VR_SOURCE_ASSETS;
    o.dataDir = dir_ / "data";
    o.dump = dir_ / "dump.json";
    o.autoplay = autoplay;
    o.untilScene = untilScene;
    o.quiet = true;
    if (!script.empty()) {
        o.script = dir_ / "script.txt";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before RunSim opens it.
        std::ofstream(o.script) << script;
    }
    // A failed run is recorded but does not stop here. If it left no readable dump, the parse
    // below throws.
    EXPECT_EQ(RunSim(o), 0);
    std::ifstream in(o.dump);
    return Json::parse(in);
}

std::string HookErrors(const Json& dump) {
    std::string errors;
    for (const auto& line : dump["log"]) {
        const std::string text = line;
        // rfind with position 0 can match only at the start of the text, so a line that merely
        // mentions an error further on is not counted.
        if (text.rfind("MissingReference", 0) == 0 || text.rfind("Error in", 0) == 0) errors += text + "\n";
    }
    return errors;
}

std::string Problems(const Json& dump) {
    std::string problems = HookErrors(dump);
    for (const auto& line : dump["log"]) {
        const std::string text = line;
        if (text.find("is not in the build list") != std::string::npos) problems += text + "\n";
    }
    return problems;
}

std::vector<std::string> SceneNames(const Json& dump) {
    std::vector<std::string> names;
    for (const auto& s : dump["scenes"]) names.push_back(s["name"]);
    return names;
}

// The pointer refers into `dump`, so the caller must keep that dump alive and unchanged while
// using it. The same holds for DumpComponent and DumpFields.
const Json* DumpObject(const Json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const Json* DumpComponent(const Json& dump, const std::string& path, const std::string& type) {
    if (const Json* o = DumpObject(dump, path))
        for (const auto& c : (*o)["components"])
            if (c["type"] == type) return &c;
    return nullptr;
}

const Json* DumpFields(const Json& dump, const std::string& path, const std::string& type) {
    const Json* c = DumpComponent(dump, path, type);
    return c ? &(*c)["fields"] : nullptr;
}

std::string DumpText(const Json& dump, const std::string& path) {
    const Json* f = DumpFields(dump, path, "TextMesh");
    return f ? (*f)["text"].get<std::string>() : "(no text at " + path + ")";
}

}  // namespace vr::test
