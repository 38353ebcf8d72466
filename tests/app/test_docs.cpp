// Every example in docs/ loads and runs: each fenced JSON block is read as what it shows (a
// scene, an object, a component, a template, a build list, an animation controller, a material,
// a dump), and each sim script block runs on the scene its first line names, its expectations
// holding. So the docs cannot drift from the game.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/Sim.h"
#include "app/SimScript.h"
#include "platform/animation/AnimatorController.h"
#include "platform/render/Material.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

namespace fs = std::filesystem;

// One fenced block of a document, with the place it came from so that a failure can point at it.
struct Example {
    std::string file;
    int line;           // of the opening fence
    std::string kind;   // the fence's language: json, sim
    std::string text;
    std::string Where() const { return file + ":" + std::to_string(line); }
};

// Collects the fenced blocks of the Markdown files directly in `docs` (subfolders are not
// searched) and of the README beside that folder. Blocks of every language are returned; the tests
// pick theirs by `kind`.
std::vector<Example> ExamplesIn(const fs::path& docs) {
    std::vector<Example> out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(docs))
        if (e.path().extension() == ".md") files.push_back(e.path());
    files.push_back(docs.parent_path() / "README.md");
    // Directory order is unspecified; sorting makes the examples run in the same order on each
    // machine.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f);
        std::string line;
        int number = 0;
        // Points at the block being read, null between blocks. It is reset for each file, so a
        // fence left open cannot swallow text from the next one.
        Example* open = nullptr;
        while (std::getline(in, line)) {
            ++number;
            // True for a line that does not begin with three backticks. An indented fence
            // therefore counts as ordinary text.
            if (line.rfind("```", 0) != 0) {
                if (open) open->text += line + "\n";
                continue;
            }
            if (open) {
                open = nullptr;
                continue;
            }
            // Everything after the backticks is the kind, so "```json" gives "json", while a
            // trailing space or an attribute would make a kind that neither test picks.
            const std::string kind = line.substr(3);
            out.push_back({f.filename().string(), number, kind, ""});
            // Adding to the vector may move its elements, so the pointer is taken after the push;
            // nothing is pushed while a block is open.
            open = &out.back();
        }
    }
    return out;
}

const fs::path kDocs = fs::path(VR_SOURCE_ASSETS).parent_path() / "docs";

// An engine on the game's content with a scratch folder searched first.
class DocsTest : public ::testing::Test {
protected:
    DocsTest() {
        EngineOptions eo;
        eo.assetsDir = VR_SOURCE_ASSETS;
        eo.dataDir = scratch.dataDir();
        eo.logToStderr = false;
        eo.logToFile = false;
        // Settings stay in memory, so what an example stores is not written to disk.
        eo.settingsInMemory = true;
        engine = std::make_unique<Engine>(eo);
        engine->assets().Mount(scratch.assetsDir());
    }
    // Loads `scene` as a scene file and runs a few frames; the problems, or "".
    std::string LoadAndRun(const Json& scene) {
        const fs::path file = scratch.assetsDir() / "scenes" / "Example.json";
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the engine reads it.
        std::ofstream(file) << scene.dump(1);
        // The captured log is emptied first, so a problem from an earlier example is not blamed on
        // this one.
        engine->log.ClearCaptured();
        // A failed load returns the last log line, or "?" when nothing was logged, because an
        // empty string would read as success.
        if (!engine->LoadSceneFileNow(file)) return engine->log.Captured().empty() ? "?" : engine->log.Captured().back();
        // Ten frames, a sixth of a second of game time, let the components start and update, so
        // errors beyond loading show up too.
        for (int i = 0; i < 10; ++i) engine->Frame(1.0f / 60);
        for (const auto& line : engine->log.Captured())
            if (line.find("Error in") != std::string::npos || line.find("MissingReference") != std::string::npos) return line;
        return "";
    }
    // Declared before the engine, so it is destroyed after it: the engine's folders outlive the
    // engine.
    TestEngine scratch;
    std::unique_ptr<Engine> engine;
};

TEST_F(DocsTest, EveryJsonExampleLoads) {
    int checked = 0;
    for (const Example& e : ExamplesIn(kDocs)) {
        if (e.kind != "json") continue;
        ++checked;
        SCOPED_TRACE(e.Where());
        // Checked before parsing, since parse throws on bad text and would hide which example is
        // broken.
        ASSERT_TRUE(Json::accept(e.text)) << "not JSON:\n" << e.text;
        const Json j = Json::parse(e.text);
        ASSERT_TRUE(j.is_object());
        std::string error;
        // The kind is guessed from the keys, and the order of the branches matters. A dump has
        // "objects" as a scene does, so "format" is tested first; objects may carry "name" beside
        // other keys, so that test comes last.
        if (j.contains("format") && j.contains("files")) {
            // A bundle's manifest: the shape the bundle reader checks.
            EXPECT_TRUE(j["scenes"].is_array());
            for (const auto& f : j["files"])
                for (const char* key : {"path", "size", "sha256"}) EXPECT_TRUE(f.contains(key)) << key;
        } else if (j.contains("format")) {
            // The dump: every key it shows is one the dump writes.
            const Json real = DumpState(*engine, {}, 0, SimOptions{});
            for (auto it = j.begin(); it != j.end(); ++it) EXPECT_TRUE(real.contains(it.key())) << it.key();
            for (const auto& o : j["objects"])
                for (const auto& c : o["components"]) {
                    // Component types and field names in the sample dump are looked up in the
                    // registry, so renaming a field in the code fails here until the document
                    // follows.
                    const TypeInfo* type = Registry::Global().Find(c["type"].get<std::string>());
                    ASSERT_NE(type, nullptr) << c["type"];
                    for (auto f = c["fields"].begin(); f != c["fields"].end(); ++f)
                        EXPECT_NE(type->FindField(f.key()), nullptr) << type->name << "." << f.key();
                    if (c.contains("live")) {
                        for (auto l = c["live"].begin(); l != c["live"].end(); ++l)
                            EXPECT_NE(type->FindLive(l.key()), nullptr) << type->name << " live " << l.key();
                    }
                }
        } else if (j.contains("scenes")) {
            for (const auto& name : j["scenes"]) EXPECT_TRUE(name.is_string());
        } else if (j.contains("states")) {
            EXPECT_NE(AnimatorController::FromJson(j, "example", error), nullptr) << error;
        } else if (j.contains("shader") || j.contains("blend")) {
            // A material does nothing alone, so it is saved under the scratch assets and worn by a
            // box in a small scene.
            const fs::path file = scratch.assetsDir() / "materials" / "example.json";
            fs::create_directories(file.parent_path());
            std::ofstream(file) << e.text;
            EXPECT_EQ(LoadAndRun({{"objects", {{{"name", "Box"}, {"components", {{{"type", "MeshRenderer"},
                                                   {"fields", {{"material", "materials/example.json"}}}}}}}}}}),
                      "");
        } else if (j.contains("objects")) {
            EXPECT_EQ(LoadAndRun(j), "");
        } else if (j.contains("object")) {
            const fs::path file = scratch.assetsDir() / "templates" / "Example.json";
            fs::create_directories(file.parent_path());
            std::ofstream(file) << e.text;
            // Every template example is written to the same path; clearing the caches keeps one
            // read earlier from standing in for this one.
            engine->assets().ClearCaches();
            EXPECT_EQ(LoadAndRun({{"objects", {{{"template", "templates/Example.json"}}}}}), "");
        } else if (j.contains("type")) {
            // A lone component is wrapped in an object, and that object in a scene, so it takes
            // the same loading path as a full example.
            EXPECT_EQ(LoadAndRun({{"objects", {{{"name", "Example"}, {"components", {j}}}}}}), "");
        } else if (j.contains("name") || j.contains("template")) {
            EXPECT_EQ(LoadAndRun({{"objects", {j}}}), "");
        } else {
            ADD_FAILURE() << "an example of no kind this test knows: fence it as text if it is a sketch\n" << e.text;
        }
    }
    // Guards against a pass with nothing checked, for instance when the folder or the fences are
    // no longer recognised.
    EXPECT_GE(checked, 10);
}

TEST_F(DocsTest, EverySimScriptExampleRunsAndItsExpectationsHold) {
    int run = 0;
    for (const Example& e : ExamplesIn(kDocs)) {
        if (e.kind != "sim") continue;
        ++run;
        SCOPED_TRACE(e.Where());
        // The first line says how it is run: "# ...: vrshooter sim --scene NAME ... --frames N".
        std::smatch m;
        // The dot does not match a line break, so the scene and the frame count must stand on one
        // line, in this order. "vrshooter sim --scene Menu --frames 120" gives "Menu" and 120.
        ASSERT_TRUE(std::regex_search(e.text, m, std::regex(R"(vrshooter sim --scene (\w+).* --frames (\d+))")))
            << "the first line names the scene and frames:\n" << e.text;
        SimOptions options;
        options.scene = m[1];
        options.frames = std::stoll(m[2]);
        options.quiet = true;
        options.dataDir = scratch.dataDir();
        options.script = scratch.dataDir() / "example.txt";
        options.dump = scratch.dataDir() / "example-dump.json";
        std::ofstream(options.script) << e.text;
        // Standard error is captured around the run so that a failing result can show what the
        // simulator printed.
        testing::internal::CaptureStderr();
        const int rc = RunSim(options);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 0) << err;
        std::ifstream in(options.dump);
        const Json dump = Json::parse(in);
        // The exit code alone is not enough: the log is also searched for the script's own
        // messages about commands that could not act.
        for (const auto& line : dump["log"])
            EXPECT_EQ(line.get<std::string>().find("sim script"), std::string::npos) << "a command that could not act: " << line;
    }
    EXPECT_GE(run, 1);
}

}  // namespace
