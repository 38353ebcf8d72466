// The headless run as designers use it: a scene file, a script, the dump; and validation.

#include <gtest/gtest.h>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/Sim.h"
#include "app/SimScript.h"
#include "tests/platform/TestComponents.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Runs whole headless sessions against small scenes written to a temporary engine's folders, then
// judges them by exit code, captured output and the JSON dump. The fixture fills in the options; a
// test usually writes a script, calls RunSim and reads the dump back, since the dump holds what
// the last run left. RunSim gives 0 for a good run, 1 when an expectation or the awaited scene
// fails, and 2 for a malformed setting. The last tests call RunValidate on the same assets folder
// instead. Option changes last from one run to the next within a test, not between tests.
class SimTest : public ::testing::Test {
protected:
    SimTest() {
        // The fixture is built anew for each test, so registration has to bear being repeated in
        // one process.
        RegisterTestComponents();
        t.WriteAsset("build.json", R"({"scenes": ["Start", "Next"]})");
        // Head and Target share the height 2, and Target lies straight along +X, so looking at it
        // is a pure yaw with no pitch.
        t.WriteAsset("scenes/Start.json", R"({"objects": [
            {"name": "Player", "tag": "Player", "children": [{"name": "Head", "tag": "MainCamera", "position": [0, 2, 0]}]},
            {"name": "Target", "position": [10, 2, 0], "components": [{"type": "Everything"}]}]})");
        t.WriteAsset("scenes/Next.json", R"({"objects": [{"name": "InNext"}]})");
        options.assetsDir = t.assetsDir();
        options.dataDir = t.dataDir();
        options.quiet = true;
        options.dump = t.dataDir() / "dump.json";
        options.script = t.dataDir() / "script.txt";
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // RunSim opens it. Each call replaces the previous script.
    void Script(const std::string& text) { std::ofstream(options.script) << text; }
    // Call it after RunSim: parsing throws when the dump is absent or is not valid JSON.
    Json Dump() {
        std::ifstream in(options.dump);
        return Json::parse(in);
    }
    TestEngine t;
    SimOptions options;
};

TEST_F(SimTest, ScriptDrivesTheRunAndTheDumpShowsIt) {
    Script(
        "# a designer's test\n"
        "frame 0 look Target\n"
        "time 0.5 call Target Everything SetInt 5\n"
        "frame 2 set Target Everything label \"seen\"\n"
        "frame 3 set Target Everything target \"Player/Head\"\n"
        "frame 10 load Next\n");
    options.frames = 20;
    ASSERT_EQ(RunSim(options), 0);
    Json d = Dump();
    EXPECT_EQ(d["format"], 1);
    EXPECT_EQ(d["frames"], 20);
    EXPECT_EQ(d["scene"], "Next");
    ASSERT_EQ(d["scenes"].size(), 2u);
    // A load asked for on frame 10 takes effect after that frame, so Start owns frames 0 to 10 and
    // Next 11 to 19: 11 + 9 = 20 frames.
    EXPECT_EQ(d["scenes"][0], (Json{{"name", "Start"}, {"firstFrame", 0}, {"lastFrame", 10}}));
    EXPECT_EQ(d["scenes"][1], (Json{{"name", "Next"}, {"firstFrame", 11}, {"lastFrame", 19}}));
    ASSERT_EQ(d["objects"].size(), 1u);
    EXPECT_EQ(d["objects"][0]["name"], "InNext");

    // Stop before the load to read the first scene's state.
    options.frames = 10;
    // Ten frames are 0 to 9, so the set lines of frames 2 and 3 have acted and the load on frame
    // 10 has not.
    ASSERT_EQ(RunSim(options), 0);
    d = Dump();
    // Both point into d, so d must not be assigned again while they are in use.
    const Json* head = nullptr;
    const Json* target = nullptr;
    for (const auto& o : d["objects"]) {
        if (o["path"] == "Player/Head") head = &o;
        if (o["name"] == "Target") target = &o;
    }
    ASSERT_TRUE(head && target);
    EXPECT_NEAR((*head)["rotation"][1].get<float>(), 90.0f, 1e-3f) << "looking along +X is a yaw of 90";
    const Json& fields = (*target)["components"][0]["fields"];
    EXPECT_EQ(fields["label"], "seen");
    // An object reference is written to the dump as its path, the same form the script used to set
    // it.
    EXPECT_EQ(fields["target"], "Player/Head");
    EXPECT_EQ(fields["count"], 3);
    EXPECT_EQ((*target)["components"][0]["type"], "Everything");
}

TEST_F(SimTest, UntilSceneStopsWhenTheSceneLoads) {
    Script("time 1 load Next\n");
    // Only an upper limit: the awaited scene ends this run long before it.
    options.frames = 1000;
    options.untilScene = "Next";
    ASSERT_EQ(RunSim(options), 0);
    Json d = Dump();
    EXPECT_EQ(d["scene"], "Next");
    // At 60 steps a second, time 1 falls on frame 60, and frames 0 to 60 make 61.
    EXPECT_EQ(d["frames"], 61);
    // Next loaded at the end of the last frame and ran in none: it shows that frame.
    EXPECT_EQ(d["scenes"][0], (Json{{"name", "Start"}, {"firstFrame", 0}, {"lastFrame", 60}}));
    EXPECT_EQ(d["scenes"][1], (Json{{"name", "Next"}, {"firstFrame", 60}, {"lastFrame", 60}}));

    // A level test whose scene never comes fails, and says so.
    Script("time 1 load Start\n");
    // untilScene is still 'Next' here, while the script now only loads Start again, so the run
    // uses up all its frames.
    options.frames = 90;
    // Google Test allows one stderr capture at a time, so each one must be collected before the
    // next begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSim(options), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("sim: the scene 'Next' did not load in 90 frames (the run ended in 'Start')"), std::string::npos) << err;
    EXPECT_EQ(Dump()["frames"], 90) << "the dump is still written";
}

TEST_F(SimTest, StderrCollapsesRepeatsWhileTheDumpKeepsEveryLine) {
    RegisterTestComponents();
    t.WriteAsset("scenes/Loud.json", R"({"objects": [{"name": "Bell", "components": [{"type": "Recorder"}]}]})");
    options.sceneFile = t.assetsDir() / "scenes/Loud.json";
    // This test writes no script, so the path set by the fixture would name a file that does not
    // exist.
    options.script.clear();
    options.frames = 10;
    options.quiet = false;
    testing::internal::CaptureStderr();
    ASSERT_EQ(RunSim(options), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    auto count = [](const std::string& text, const std::string& line) {
        size_t n = 0;
        // Steps on by one character from each match, so overlapping matches would count too.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    // The newline in the searched text matters: in the summary line a quote follows Bell.Update,
    // so that line is not counted. Ten updates give one printed line and nine collapsed ones.
    EXPECT_EQ(count(err, "Bell.Update\n"), 1u) << err;
    EXPECT_NE(err.find("\"Bell.Update\" ... 9 more times"), std::string::npos) << err;
    EXPECT_NE(err.find("Scene 'Loud' loaded: 1 objects"), std::string::npos) << "a line for what happened: " << err;
    const Json dump = Dump();
    size_t kept = 0;
    // Compares the whole entry, not a part of it, and adds 1 for each match.
    for (const auto& line : dump["log"]) kept += line == "Bell.Update";
    EXPECT_EQ(kept, 10u) << "the dump keeps every line";
    // Turns the whole log array into one string, so a single search covers every entry.
    EXPECT_EQ(dump["log"].dump().find("loaded:"), std::string::npos) << "info lines are not the game's own";
}

TEST_F(SimTest, TheDumpWritesFloatsAsTheyReadBack) {
    Script("frame 0 set Target Everything speed 0.4\nframe 0 set Target Everything offset [0.1, 2.5, -0.3]\n");
    options.frames = 2;
    ASSERT_EQ(RunSim(options), 0);
    // Reads the raw text, because parsing the dump into numbers would hide how many digits were
    // written.
    std::ifstream in(options.dump);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"speed\": 0.4,"), std::string::npos);
    EXPECT_NE(text.find("0.1,"), std::string::npos);
    // 0.4 has no exact float; widened to double it would print as 0.4000000059604645. The dump
    // must hold the short form that reads back as the same float.
    EXPECT_EQ(text.find("0.4000000"), std::string::npos);
    EXPECT_EQ(text.find("0.100000"), std::string::npos);
}

TEST_F(SimTest, ScriptProblems) {
    struct Case {
        const char* script;
        const char* message;
    };
    // These fail in Parse alone, before any scene exists, so names such as A and B need not match
    // an object. The second case starts with an empty line to show that blank lines count in the
    // reported line number.
    const Case bad[] = {
        {"frame x head 1 2\n", "script.txt:1: 'x' is not a number"},
        {"\nsoon 3 look A\n", "script.txt:2: a line starts with 'frame N', 'time SECONDS' or 'end', not 'soon'"},
        {"frame 1 jump\n", "script.txt:1: unknown command 'jump'"},
        {"frame 1 head 30\n", "script.txt:1: wrong number of words after 'head'"},
        {"frame 1 set A B c notjson\n", "script.txt:1: the value 'notjson' is not JSON"},
        {"frame 1 expect Target Everything speed about 2\n", "script.txt:1: 'about' is not a comparison"},
        {"frame 1 expect count tag goal many\n", "script.txt:1: 'many' is not a count"},
        {"end look Target\n", "script.txt:1: an 'end' line holds an expect command"},
        {"frame 1 choose\n", "script.txt:1: usage: choose difficulty VALUE, mission SCENE, button NAME"},
        {"frame 1 choose mission A, level 3\n", "script.txt:1: a choice is 'difficulty VALUE', 'mission SCENE' or 'button NAME'"},
        {"frame 1 choose difficulty hard\n", "script.txt:1: 'hard' is not a difficulty"},
    };
    for (const auto& c : bad) {
        // A fresh script and error for each case, so nothing left by one bad line can satisfy the
        // next check.
        SimScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(c.script, "script.txt", error)) << c.script;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Commands that cannot act are logged and the run goes on.
    Script("frame 0 call Nobody Everything Tick\nframe 0 call Target Everything SetInt many\nframe 1 call Target Everything Fly\n");
    options.frames = 3;
    // Unlike the parse errors above, an absent object, a bad argument or an unknown operation
    // shows up only as the command runs, and the exit code stays 0.
    ASSERT_EQ(RunSim(options), 0);
    Json log = Dump()["log"];
    auto has = [&](const std::string& text) {
        for (const auto& l : log)
            if (l.get<std::string>().find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has(":1: no object 'Nobody'"));
    EXPECT_TRUE(has(":2: 'many' is not a int"));
    EXPECT_TRUE(has(":3: Everything has no operation 'Fly'"));
}

TEST_F(SimTest, ExpectLinesPassOrFailTheRunNamingTheLine) {
    struct Case {
        const char* line;
        const char* failure;  // "" when it holds
    };
    // An absent object counts as dead. Tolerance applies to vectors: offset is [0, 1, 0], so 1.05
    // is 0.05 off and passes within 0.1, while 1.5 is 0.5 off and fails. An expectation the run
    // never reaches is a failure, as with time 50 in a run of 20 frames.
    const Case cases[] = {
        {"frame 5 expect scene Start", ""},
        {"frame 5 expect scene Next", "script.txt:1: expect scene Next: the scene is 'Start', expected 'Next'"},
        {"frame 5 expect count tag MainCamera 1", ""},
        {"frame 5 expect count name Target >= 2", "1 active objects with name 'Target', expected >= 2"},
        {"frame 5 expect Target alive", ""},
        {"frame 5 expect Target dead", "Target is alive, expected dead"},
        {"frame 5 expect Nobody dead", ""},
        {"frame 5 expect Target Everything speed == 1.5", ""},
        {"frame 5 expect Target Everything speed > 2", "Target Everything speed is 1.5, expected > 2"},
        {"frame 5 expect Target Everything offset == [0, 1.05, 0] within 0.1", ""},
        {"frame 5 expect Target Everything offset == [0, 1.5, 0] within 0.1", "offset is [0.0,1.0,0.0], expected == [0,1.5,0] within 0.1"},
        {"frame 5 expect Target Everything label == \"seen\"", "label is \"none\", expected == \"seen\""},
        {"frame 5 expect Target Everything nothing == 1", "Everything has no field or live value 'nothing'"},
        {"end expect scene Next", ""},
        {"time 50 expect scene Start", "script.txt:1: expect scene Start: never checked, the run ended at frame 20"},
    };
    for (const auto& c : cases) {
        Script(std::string(c.line) + (std::string(c.line).rfind("end", 0) == 0 ? "\nframe 10 load Next\n" : "\n"));
        options.frames = 20;
        testing::internal::CaptureStderr();
        // Kept in a variable so that the capture is collected before any check, and its text can
        // be shown on failure.
        const int rc = RunSim(options);
        const std::string err = testing::internal::GetCapturedStderr();
        if (*c.failure == '\0') {
            EXPECT_EQ(rc, 0) << c.line << ": " << err;
        } else {
            EXPECT_EQ(rc, 1) << c.line;
            EXPECT_NE(err.find(c.failure), std::string::npos) << c.line << ": " << err;
            EXPECT_NE(err.find("sim script " + options.script.string() + ":1: expect"), std::string::npos) << err;
        }
    }
}

TEST_F(SimTest, StoredSettingsFromTheCommandLineAndTheScript) {
    options.settings = {"Difficulty=2.0", "FirstStart=1", "NeedScene=ActionScene2"};
    Script("frame 3 setting LastScene Start\nframe 3 setting Volume float 1\n");
    options.frames = 5;
    ASSERT_EQ(RunSim(options), 0);
    const Json settings = Dump()["settings"];
    // 2.0 comes back as "2": the dump gives settings as strings, but the number is not kept letter
    // for letter.
    EXPECT_EQ(settings["Difficulty"], "2");
    EXPECT_EQ(settings["FirstStart"], "1");
    EXPECT_EQ(settings["NeedScene"], "ActionScene2");
    EXPECT_EQ(settings["LastScene"], "Start");
    EXPECT_EQ(settings["Volume"], "1");
    options.settings = {"Difficulty"};
    testing::internal::CaptureStderr();
    // A setting without '=' gives 2, which tells a bad option from a run that failed its checks.
    EXPECT_EQ(RunSim(options), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--setting Difficulty: expected KEY=VALUE"), std::string::npos);
}

TEST_F(SimTest, SameSeedSameRun) {
    Script("frame 0 track Target\n");
    options.frames = 30;
    ASSERT_EQ(RunSim(options), 0);
    // Saved as text before the second run overwrites the dump. Comparing all of it catches a
    // difference in any object, field or log line.
    const std::string first = Dump().dump();
    ASSERT_EQ(RunSim(options), 0);
    EXPECT_EQ(Dump().dump(), first);
}

TEST_F(SimTest, ValidateListsEveryProblem) {
    // Not listed in build.json, yet it is checked. Its two faults sit in separate components, so
    // the second is reported only if validation carries on after the first.
    t.WriteAsset("scenes/Broken.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}, {"type": "Everything", "fields": {"speed": "x"}}]}]})");
    t.WriteAsset("templates/Bad.json", R"({"object": {"name": "B", "layer": -1}})");
    testing::internal::CaptureStdout();
    const int rc = RunValidate(t.assetsDir());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("Broken.json: /objects/0/components/0/type: unknown component type 'Nope'"), std::string::npos) << out;
    EXPECT_NE(out.find("Broken.json: /objects/0/components/1/fields/speed: expected a number, got a string"), std::string::npos) << out;
    EXPECT_NE(out.find("Bad.json: /object/layer: expected a layer number 0..31, got -1"), std::string::npos) << out;
    // The four files are the scenes Start, Next and Broken and the template Bad; Broken has two
    // problems and Bad one.
    EXPECT_NE(out.find("validate: 4 files checked, 3 problems"), std::string::npos) << out;
}

TEST_F(SimTest, ValidateWarnsAboutTemplatesLeftEmptyButPasses) {
    t.WriteAsset("templates/Rocket.json", R"({"object": {"name": "Rocket", "children": [{"name": "Body",
        "components": [{"type": "Roket", "fields": {"Exp": {"template": "templates/Blast.json"}}}]}]}})");
    t.WriteAsset("templates/Blast.json", R"({"object": {"name": "Blast"}})");
    t.WriteAsset("scenes/Range.json", R"({"objects": [{"name": "Launcher", "components": [{"type": "Roket"}]}]})");
    testing::internal::CaptureStdout();
    const int rc = RunValidate(t.assetsDir());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("Rocket.json: 'Rocket/Body' Roket.Exp_Rend: no template set"), std::string::npos) << out;
    // The colon ends the field name, so the expected warning about Exp_Rend cannot match this
    // search.
    EXPECT_EQ(out.find("'Rocket/Body' Roket.Exp:"), std::string::npos) << "the template's Exp is set:\n" << out;
    EXPECT_NE(out.find("Range.json: 'Launcher' Roket.Exp_Rend: no template set"), std::string::npos) << out;
    // Body sets Exp but not Exp_Rend, which is one warning; Launcher sets neither, which is two
    // more. Warnings alone leave the exit code at 0.
    EXPECT_NE(out.find("problems, 3 warnings"), std::string::npos) << out;
}

}  // namespace
