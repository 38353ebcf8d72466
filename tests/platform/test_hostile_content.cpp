// Content made to break the game (downloaded bundles will bring files from anywhere): each file
// is refused with its file, place and reason, and the game goes on with the scene it had.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <functional>

#include "app/Sim.h"
#include "app/SimScript.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/NavMeshFile.h"
#include "platform/render/Font.h"
#include "platform/render/Texture.h"
#include "platform/scene/SceneLoader.h"
#include "tests/platform/TestComponents.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

namespace fs = std::filesystem;

// Joins `times` copies of `text`; zero or a negative count gives an empty string. It lets the
// cases below build input far too deep or too long to write out.
std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A chain of `depth` templates, each copying the next once; the last holds `leaf`.
void WriteChain(TestEngine& t, const std::string& name, int depth, const std::string& leaf) {
    // Writes `depth` linking files, numbered 0 to depth - 1, and then the leaf under number
    // `depth`, so a chain of 30 is 31 files. In the format strings `{{` and `}}` stand for single
    // braces.
    for (int i = 0; i < depth; ++i)
        t.WriteTemplate(fmt::format("templates/{}{}.json", name, i),
                        fmt::format(R"({{"object": {{"name": "L{}", "children": [{{"template": "templates/{}{}.json"}}]}}}})", i,
                                    name, i + 1));
    // The leaf is written as given and not passed through fmt, so callers write its braces once.
    t.WriteTemplate(fmt::format("templates/{}{}.json", name, depth), leaf);
}

// 25 templates of about 100 bytes, each copying the next twice: 2^24 objects if nothing stops it.
void WriteFanOut(TestEngine& t, const std::string& leaf) {
    // Level i is reached along 2^i paths, so the leaf at level 24 is reached along 16,777,216 of
    // them, though only 25 small files exist on disk.
    for (int i = 0; i < 24; ++i)
        t.WriteTemplate(fmt::format("templates/Fan{}.json", i),
                        fmt::format(R"({{"object": {{"name": "F", "children": [{{"template": "templates/Fan{}.json"}}, {{"template": "templates/Fan{}.json"}}]}}}})",
                                    i + 1, i + 1));
    t.WriteTemplate("templates/Fan24.json", leaf);
}

// One scene that must be refused, filled in member order by the table below. The messages are
// fragments and not whole lines, so a case checks the part that matters and leaves out text such
// as the scratch folder's path.
struct HostileScene {
    const char* what;
    std::function<void(TestEngine&)> prepare;  // writes what the scene needs
    std::string scene;
    std::vector<std::string> messages;         // each must appear in the refusal
};

// googletest builds a new fixture for each test, so the tests share no engine, scene or log.
// Within one test the same engine serves all its cases, which is how they show that a refusal
// leaves it usable.
class HostileContent : public ::testing::Test {
protected:
    // The member `t` is built before this body runs, so the engine already exists when the types
    // are registered. The registration has to come before the first scene that names one of them.
    HostileContent() { RegisterTestComponents(); }
    TestEngine t;
};

TEST_F(HostileContent, ScenesAndTemplatesAreRefusedWithFilePlaceAndReason) {
    const auto none = [](TestEngine&) {};
    // The brackets balance, so this is well-formed JSON and nothing but its depth can get it
    // refused.
    const std::string deep = Repeat("[", 100000) + Repeat("]", 100000);
    // Some expected numbers, worked out: column 41 is where 1e400 begins, counted from 1. 1e400 is
    // too large for a double, so the parser stops and can give just line and column; 1e39 fits a
    // double but not a float (about 3.4e38), so it is refused later, with its path. Chain0 is the
    // first level of templates, so Chain32 is the 33rd and the first past the limit of 32. Of 5000
    // empty objects the 1000 listed problems end at /objects/999.
    const HostileScene cases[] = {
        {"a number beyond a double", none, R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
         {"Bad.json: not valid JSON at line 1, column 41: number overflow parsing '1e400'"}},
        {"a number beyond a float", none, R"({"objects": [{"name": "A", "position": [0, 1e39, 0]}]})",
         {"Bad.json: /objects/0/position/1: number out of range: 1e+39"}},
        {"a float field beyond a float", none,
         R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"speed": -3.5e38}}]}]})",
         {"/objects/0/components/0/fields/speed: number out of range: -3.5e+38"}},
        {"a whole number beyond 64 bits", none,
         R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"count": 18446744073709551615}}]}]})",
         {"/fields/count: whole number out of range: 18446744073709551615"}},
        {"a layer of 2^32 + 1", none, R"({"objects": [{"name": "A", "layer": 4294967297}]})",
         {"/objects/0/layer: expected a layer number 0..31, got 4294967297"}},
        {"100k nested lists in a field", none,
         R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"weights": )" + deep + "}}]}]}",
         {"Bad.json: lists and objects nested more than 128 deep at line 1, column "}},
        {"a deep settings object", none, R"({"settings": )" + Repeat(R"({"a": )", 20000) + "1" + Repeat("}", 20000) + R"(, "objects": []})",
         {"nested more than 128 deep"}},
        {"10,000 nested children", none,
         R"({"objects": [)" + Repeat(R"({"name": "A", "children": [)", 10000) + Repeat("]}", 10000) + "]}",
         {"nested more than 128 deep"}},
        {"a 10,000-deep template chain", [](TestEngine& e) { WriteChain(e, "Chain", 10000, R"({"object": {"name": "End"}})"); },
         R"({"objects": [{"template": "templates/Chain0.json"}]})",
         {"Chain32.json: templates nested more than 32 deep", "/objects/0/template: template 'templates/Chain0.json' could not be loaded"}},
        {"a template that names itself by another spelling",
         [](TestEngine& e) { e.WriteTemplate("templates/Self.json", R"({"object": {"name": "S", "children": [{"template": "templates/./Self.json"}]}})"); },
         R"({"objects": [{"template": "templates//Self.json"}]})", {"Self.json: the template contains itself"}},
        {"a template that names itself through a link",
         [](TestEngine& e) {
             // Loop.json copies Alias.json, which is a link back to Loop.json. The two names
             // differ, so comparing the paths as written would not find the circle.
             e.WriteTemplate("templates/Loop.json", R"({"object": {"name": "S", "children": [{"template": "templates/Alias.json"}]}})");
             // The link's target is relative and is looked up from the folder that holds the link,
             // here templates.
             fs::create_symlink("Loop.json", e.assetsDir() / "templates/Alias.json");
         },
         R"({"objects": [{"template": "templates/Loop.json"}]})", {"the template contains itself"}},
        {"a fan-out of 2 x 24 templates", [](TestEngine& e) { WriteFanOut(e, R"({"object": {"name": "Leaf"}})"); },
         R"({"objects": [{"template": "templates/Fan0.json"}]})",
         {"the scene would hold more than 100000 objects or 400000 components (templates included); reading stopped here"}},
        {"a NUL inside an asset path", none, R"({"objects": [{"template": "templates/Crate.json\u0000/../x"}]})",
         {"asset path \"templates/Crate.json\\u0000/../x\" holds a control character"}},
        {"a link that leads out of the content",
         [](TestEngine& e) {
             // The temporary stream closes at the end of this statement, so the file is complete
             // before the link to it is made. Its content is a valid template, which leaves its
             // place as the reason for the refusal.
             std::ofstream(e.dataDir() / "outside.json") << R"({"object": {"name": "Secret"}})";
             fs::create_symlink(e.dataDir() / "outside.json", e.assetsDir() / "templates/Outside.json");
         },
         R"({"objects": [{"template": "templates/Outside.json"}]})",
         {"asset 'templates/Outside.json' is a link that leads out of"}},
        {"20,000 boxes at one spot", none,
         [] {
             // The lambda is called where it stands, so the table holds the finished text. 20,000
             // objects stay well under the limit of 100,000 for a scene, so the limit for one spot
             // is what refuses them. Names count from B0, so B1000 is the 1001st box and the first
             // one too many.
             std::string objects;
             for (int i = 0; i < 20000; ++i)
                 objects += fmt::format(R"({}{{"name": "B{}", "position": [3, 1, -2], "components": [{{"type": "BoxCollider"}}]}})",
                                        i ? ", " : "", i);
             return R"({"objects": [)" + objects + "]}";
         }(),
         {"Bad.json: more than 1000 objects with components stand at exactly (3, 1, -2), the last of them 'B1000'"}},
        {"thousands of mistakes", none, R"({"objects": [)" + Repeat("{}, ", 4999) + "{}]}",
         {"/objects/999: object without \"name\"", "more problems follow; only the first 1000 are listed"}},
    };
    // The scene that has to survive every case below. Its name is compared after each refusal, so
    // a case that replaced or dropped it would show up at once.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Before"}]})", "Good"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Creating a link does not create its folder, so the folder must exist before `prepare`
        // runs. A folder that is already there is no error.
        fs::create_directories(t.assetsDir() / "templates");
        c.prepare(t);
        // Cleared after `prepare` and before the load, so the last captured entry belongs to this
        // case and not to the one before.
        t.log().ClearCaptured();
        EXPECT_FALSE(t.LoadScene(c.scene, "Bad"));
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // logged.
        ASSERT_FALSE(t.log().Captured().empty());
        // The whole refusal is one log entry, with its problems on separate lines inside it, so
        // the last entry is enough to find every expected fragment.
        const std::string& line = t.log().Captured().back();
        EXPECT_NE(line.find("Scene 'Bad' could not be loaded:"), std::string::npos) << line.substr(0, 300);
        // A refusal can list up to 1000 problems, so the failure output shows the first 2000
        // characters.
        for (const auto& m : c.messages) EXPECT_NE(line.find(m), std::string::npos) << m << "\n" << line.substr(0, 2000);
        EXPECT_EQ(t->activeSceneName(), "Good") << "the scene before stays";
        // Drops what this case left in the asset caches, so the next one starts from the files and
        // not from a remembered result.
        t->assets().ClearCaches();
    }
}

// Counts the lines of the refusal to show how often the broken leaf was handled. For the fan-out
// that is 1 + 72 + 1 = 74 lines; a leaf reported once for each path would give millions.
TEST_F(HostileContent, ABrokenTemplateIsReadOnceAndReportedOnce) {
    // The same fan-out with a broken leaf: without the failure remembered, each of the 2^24
    // paths to the leaf would read it again.
    WriteFanOut(t, R"({"object": {"name": "Leaf", "components": [{"type": "Nope"}]}})");
    EXPECT_FALSE(t.LoadScene(R"({"objects": [{"template": "templates/Fan0.json"}]})", "Bad"));
    const std::string& line = t.log().Captured().back();
    // One problem line for the leaf, three for each level (the first copy's line, and the
    // remembered failure and its line for the second), one for the scene.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1 + 24 * 3 + 1);
    // The path is counted inside the template, from /object, and not from the scene that copies
    // it, so it can be looked up in the file the message names.
    EXPECT_NE(line.find("Fan24.json: /object/components/0/type: unknown component type 'Nope'"), std::string::npos);

    // A broken template at the end of a long chain: each level adds one short line, it does
    // not repeat the ones below it.
    WriteChain(t, "Long", 30, R"({"object": {"name": "End", "components": [{"type": "Nope"}]}})");
    // Without this the check below could measure the long refusal of the fan-out if the second
    // load logged nothing.
    t.log().ClearCaptured();
    EXPECT_FALSE(t.LoadScene(R"({"objects": [{"template": "templates/Long0.json"}]})", "Bad"));
    // Long0 to Long30 are 31 templates, within the nesting limit of 32, so the broken leaf is the
    // cause of the refusal. At under 200 bytes a level the text must stay below 6200 bytes. If
    // each level repeated the ones below it, there would be 31 * 32 / 2 = 496 lines.
    EXPECT_LT(t.log().Captured().back().size(), 31 * 200u);
}

// /dev/zero gives bytes for as long as it is read and has no length to ask for beforehand, so the
// load ends only if the reader itself stops at a limit.
TEST_F(HostileContent, FilesThatNeverEndAreRefused) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Before"}]})", "Good"));
    EXPECT_FALSE(t->LoadSceneFileNow("/dev/zero"));
    EXPECT_TRUE(t.log().Contains("/dev/zero: cannot be read: larger than 32 MiB"));
    EXPECT_EQ(t->activeSceneName(), "Good");
}

TEST_F(HostileContent, ABuildListThatCannotBeReadLeavesTheGameWithoutOne) {
    // The first entry is fine and the second is not. The list must come out empty and not hold the
    // part before the mistake.
    t.WriteAsset("build.json", R"({"scenes": ["Arena", 1e400]})");
    // The engine was already running when the file was written, so it is started again to read it.
    t.Restart(true);
    EXPECT_TRUE(t->assets().buildList().empty());
    EXPECT_TRUE(t.log().Contains("Build list: "));
    EXPECT_TRUE(t.log().Contains("build.json: not valid JSON at line 1, column 22: number overflow parsing '1e400'"));
}

TEST_F(HostileContent, MaterialsAndAnimatorsAreRefusedWithTheirPlace) {
    t.WriteAsset("materials/Huge.json", R"({"color": [1e400, 0, 0]})");
    // 300 properties, _P0 to _P299, are more than the 256 allowed. Each is valid by itself, so the
    // count is what gets the file refused. The comma goes before every property but the first.
    t.WriteAsset("materials/Many.json", "{\"floats\": {" + [] {
        std::string props;
        for (int i = 0; i < 300; ++i) props += fmt::format("{}\"_P{}\": {}", i ? ", " : "", i, i);
        return props;
    }() + "}}");
    // 1e39 gets through the JSON parser as a double and fails when it has to become a float, so
    // this message can name /states/Run/speed, where Huge.json gets a line and column.
    t.WriteAsset("animators/Fast.json", R"({"states": {"Run": {"loop": true, "speed": 1e39, "tracks": []}}})");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "MeshRenderer", "fields": {"material": "materials/Huge.json"}})", "Huge.json: not valid JSON at line 1, column 12: number overflow"},
        {R"({"type": "MeshRenderer", "fields": {"material": "materials/Many.json"}})", "Many.json: /floats: more than 256 properties"},
        {R"({"type": "Animator", "fields": {"controller": "animators/Fast.json"}})", "Fast.json: /states/Run/speed: number out of range: 1e+39"},
    };
    for (const auto& [component, message] : cases) {
        t.log().ClearCaptured();
        // The scene's own text is correct here. The load has to fail because a component's field
        // names an asset that is refused.
        EXPECT_FALSE(t.LoadScene(std::string(R"({"objects": [{"name": "A", "components": [)") + component + "]}]}", "Bad"));
        EXPECT_TRUE(t.log().Contains(message)) << t.log().Captured().back();
    }
}

TEST_F(HostileContent, AnAnimatorAtTheLimitOfAFloatKeepsAFinitePose) {
    // 3e38 is just below the largest float, about 3.4e38, so the file must be accepted. The
    // component below has the same speed, and the product of the two, 9e76, would be infinite as a
    // float. An infinite time wrapped for a loop gives NaN, which would spread to the pose.
    t.WriteAsset("animators/Fast.json", R"({"states": {"Run": {"loop": true, "speed": 3e38, "tracks": [
        {"path": "Legs", "position": [[0, 0, 0, 0], [1, 1, 2, 3]]}]}}})");
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Body", "children": [{"name": "Legs"}], "components": [
        {"type": "Animator", "fields": {"controller": "animators/Fast.json", "speed": 3e38}}]}]})"));
    // Several frames, so that a time that grows from frame to frame would have gone past the float
    // range by now.
    t.Run(5);
    auto* animator = t.Get<Animator>("Body");
    EXPECT_TRUE(std::isfinite(animator->stateTime()));
    const Vec3 p = t.Find("Body/Legs")->localPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(HostileFiles, DamagedPicturesAndFontsGiveAReason) {
    // Two steps up from the test data folder and then down into the corpus: a VR_TEST_DATA of
    // x/tests/data gives x/fuzz/corpus.
    const fs::path corpus = fs::path(VR_TEST_DATA).parent_path().parent_path() / "fuzz" / "corpus";
    for (const char* name : {"truncated.png", "claims-30000-by-30000.png", "header-only.png", "truncated.jpg",
                             "jpeg-huffman-table-past-its-end.jpg"}) {
        // A new string for each picture, so a message left from the one before cannot satisfy the
        // checks.
        std::string error;
        EXPECT_FALSE(Texture::FromFile(corpus / "picture" / name, error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
        // The message must be over 20 characters longer than the file's full path, so one that
        // only repeats the path fails.
        EXPECT_GT(error.size(), (corpus / "picture" / name).string().size() + 20) << "a reason follows the name: " << error;
    }
    std::string error;
    // At four bytes a pixel a picture of this size would need 3.6 GB, from a file that merely
    // claims it. The message has to give the claimed size and the limit.
    EXPECT_FALSE(Texture::FromFile(corpus / "picture" / "claims-30000-by-30000.png", error));
    EXPECT_NE(error.find("is 30000 x 30000 pixels; at most 8192 on a side are allowed"), std::string::npos) << error;
    // `error` is reused here, but each message must hold its own file's name, so an old text does
    // not pass.
    for (const char* name : {"truncated.ttf", "table-offset-past-the-end.ttf", "empty.ttf"}) {
        EXPECT_FALSE(Font::FromFile(corpus / "font" / name, error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

// Unlike a bad template or material, a bad baked mesh does not refuse the scene: the load
// succeeds, the log gives the reason, and an agent then lives through a few frames without that
// mesh.
TEST_F(HostileContent, ADamagedBakedMeshIsRefusedAndTheSceneGoesOn) {
    const fs::path corpus = fs::path(VR_TEST_DATA).parent_path().parent_path() / "fuzz" / "corpus" / "navmesh";
    const std::pair<const char*, const char*> cases[] = {
        {"link-count-beyond-the-data.bin", "can use: the header's counts make 12000100 bytes, the tile has 100"},
        {"vertex-index-beyond-the-vertices.bin", "can use: polygon 0 names vertex 60000 of 17"},
        {"neighbour-beyond-the-polygons.bin", "can use: polygon 0 names neighbour 16 of 10"},
        {"bounding-volume-escape-past-the-tree.bin", "can use: bounding-volume node 0 skips past the tree"},
        {"nan-vertex.bin", "can use: vertex 0 is not a finite place"},
        {"vertices-beyond-any-level.bin", "can use: vertex 0 is not a finite place"},
        {"detail-mesh-without-triangles.bin", "can use: the detail mesh of polygon 0 has no outline"},
        {"tile-size-says-more-than-the-file.bin", "it says it holds 6432 bytes of mesh and holds 1596"},
        {"truncated.bin", "it says it holds 1596 bytes of mesh and holds 792"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        // Most are damaged tiles, put in a file with a true checksum; the last two are whole files.
        fs::create_directories(t.assetsDir() / "navmesh");
        const fs::path baked = t.assetsDir() / "navmesh" / file;
        std::ifstream in(corpus / file, std::ios::binary);
        // The extra parentheses around the first argument keep the line from being read as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        // Files that begin with VRNM already have the file header and are copied unchanged, wrong
        // sizes included. The others are bare tiles; wrapping them gives a matching checksum, so
        // the refusal has to come from the checks on the mesh itself and not from the checksum.
        if (bytes.starts_with("VRNM"))
            fs::copy_file(corpus / file, baked, fs::copy_options::overwrite_existing);
        else
            ASSERT_TRUE(WriteNavMeshFile(baked, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), 0, error)) << error;
        t.log().ClearCaptured();
        // The settings name the damaged file and turn building off, so a mesh made on the spot
        // does not stand in for it.
        ASSERT_TRUE(t.LoadScene(fmt::format(R"({{"settings": {{"navigation": {{"baked": "navmesh/{}", "build": false}}}},
            "objects": [{{"name": "Walker", "components": [{{"type": "NavMeshAgent"}}]}}]}})", file)));
        EXPECT_TRUE(t.log().Contains(message)) << (t.log().Captured().empty() ? "" : t.log().Captured()[0]);
        // Nothing is compared afterwards; the frames have to finish with the agent in the scene.
        t.Run(3);
    }
}

// --- The headless run ----------------------------------------------------------------------

class HostileSim : public ::testing::Test {
protected:
    // Prepares content that runs without error, so that in each test the one option it changes is
    // the cause of the exit code. The run gets nothing but `options`, which point at the folders
    // of `t`.
    HostileSim() {
        RegisterTestComponents();
        t.WriteAsset("build.json", R"({"scenes": ["Start"]})");
        t.WriteAsset("scenes/Start.json", R"({"objects": [{"name": "Rec", "components": [{"type": "Recorder"}]}]})");
        options.assetsDir = t.assetsDir();
        options.dataDir = t.dataDir();
        options.quiet = true;
    }
    // The exit code, with what the run wrote to stderr in `err`.
    int Run(std::string& err) {
        // googletest allows one capture of stderr at a time, so each start here is paired with the
        // fetch below, which also ends it. `err` is overwritten by each run.
        testing::internal::CaptureStderr();
        const int rc = RunSim(options);
        err = testing::internal::GetCapturedStderr();
        return rc;
    }
    TestEngine t;
    SimOptions options;
};

TEST_F(HostileSim, BadRunsExitWith2AndSayWhy) {
    std::string err;
    // Each bad option is put back before the next is tried; otherwise a later run could exit with
    // 2 for an earlier reason.
    options.dt = 1e39;
    EXPECT_EQ(Run(err), 2);
    EXPECT_NE(err.find("sim: --dt must be a frame time in seconds above 0 and at most 1e+06"), std::string::npos) << err;
    options.dt = 1.0 / 60;

    options.script = "/dev/zero";
    EXPECT_EQ(Run(err), 2);
    EXPECT_NE(err.find("/dev/zero: cannot be read: larger than 16 MiB"), std::string::npos) << err;
    options.script.clear();

    options.sceneFile = "/dev/zero";
    EXPECT_EQ(Run(err), 2);
    options.sceneFile.clear();

    // /dev/full can be opened, but writing to it fails as on a full disk, so a check of the
    // opening alone would miss this.
    options.dump = "/dev/full";
    // The earlier runs are refused for their input. This one has to get through its frames to
    // reach the dump, so it is kept to one.
    options.frames = 1;
    EXPECT_EQ(Run(err), 2);
    EXPECT_NE(err.find("sim: cannot write the dump to \"/dev/full\""), std::string::npos) << err;
}

TEST_F(HostileSim, ScriptNumbersMustBeFiniteNumbers) {
    // The two `time` cases differ: inf reads as a number but is not finite, while 1e400 is no
    // number the parser can hold. The nested brackets are balanced, so the depth of 200 is their
    // one mistake.
    const std::pair<std::string, const char*> cases[] = {
        {"frame 0 head nan 0\n", "s.txt:1: usage: head YAW PITCH (degrees)"},
        {"frame 0 head 1e39 0\n", "s.txt:1: usage: head YAW PITCH (degrees)"},
        {"time inf quit\n", "s.txt:1: 'inf' is not a number of seconds"},
        {"time 1e400 quit\n", "s.txt:1: '1e400' is not a number"},
        {"frame 0 set A B c " + Repeat("[", 200) + Repeat("]", 200) + "\n", "nested more than 128 deep"},
        {"frame 0 set A B c 1e400\n", "is not JSON (strings need double quotes): not valid JSON at line 1, column 1: number overflow"},
    };
    for (const auto& [script, message] : cases) {
        // A new script object for each case, so nothing parsed earlier can affect the result.
        SimScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(script, "s.txt", error)) << script;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST_F(HostileSim, HugeFramesRunAFewPhysicsStepsEach) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Rec", "components": [{"type": "Recorder"}]}]})"));
    t.Run(1);
    t.log().ClearCaptured();
    // At 0.02 s a step, 100,000 s would be 5,000,000 physics steps, and an infinite frame would
    // have no end to them. Both must be cut to the same limit.
    t->Frame(1e5f);
    t->Frame(std::numeric_limits<float>::infinity());
    // The limit is 50 steps a frame, as the message below says, so two frames give 100 calls of
    // FixedUpdate but still one Update each.
    EXPECT_EQ(t.log().CountExact("Rec.FixedUpdate"), 2u * Engine::kMaxPhysicsStepsPerFrame);
    EXPECT_EQ(t.log().CountExact("Rec.Update"), 2u);
    EXPECT_TRUE(t.log().Contains("Physics: a frame of 100000 s is longer than 50 physics steps")) << t.log().Captured()[0];
    EXPECT_TRUE(std::isfinite(t->time.time));
    // A frame of the usual length after them is as before: one step of 0.02 s per 0.02 s.
    t.log().ClearCaptured();
    // 0.04 s must give exactly two steps. If the time cut from the huge frames had been kept for
    // later, this frame would run up to the limit again.
    t->Frame(0.04f);
    EXPECT_EQ(t.log().CountExact("Rec.FixedUpdate"), 2u);
}

// --- Links -----------------------------------------------------------------------------------

// Children of this process that have ended and were not waited for.
int Zombies() {
    // Reads /proc/PID/stat for the processes there. Entries without a readable stat file, or whose
    // process has ended meanwhile, are passed over.
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The second field is the program's name in parentheses, and it may itself hold spaces or
        // a closing parenthesis. Going on from the last one finds the state and the parent's id:
        // in "12 (a) b) Z 7" they are Z and 7.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid() && state == 'Z') ++zombies;
    }
    return zombies;
}

TEST(HostileLinks, OpenedLinksLeaveNoZombiesAndRefusalsStayOnOneLine) {
    TestEngine t;
    App& app = t->app;
    app.launchBrowser = true;
    // The command `true` ends at once and successfully, so real child processes are started
    // without opening a browser.
    app.opener = "true";
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(app.OpenURL(i % 2 ? "HTTPS://example.org/game" : "Http://example.org"));
    // Ended children may be collected a little later, so this polls every 10 ms for at most 200
    // rounds, about 2 s, and stops as soon as none is left.
    for (int wait = 0; wait < 200 && Zombies() > 0; ++wait) usleep(10000);
    EXPECT_EQ(Zombies(), 0);
    t.log().ClearCaptured();
    // The text after the line break looks like the log line of an opened link. The break has to be
    // written as \x0a, so that the refusal stays one entry.
    EXPECT_FALSE(app.OpenURL("file:///etc/passwd\nOpenURL: opened https://fake"));
    ASSERT_EQ(t.log().Captured().size(), 1u);
    EXPECT_EQ(t.log().Captured()[0], "OpenURL: not a web address, not opened: file:///etc/passwd\\x0aOpenURL: opened https://fake");
}

}  // namespace
