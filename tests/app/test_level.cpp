// A designer's level outside the game's content: its own folder of assets searched first (from
// the scene file or --assets-extra), overrides that switch components off, and the live values
// the dump shows.

#include <gtest/gtest.h>

#include <fstream>

#include "app/Sim.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

namespace fs = std::filesystem;

// Runs the simulator on a level written to a scratch folder and reads the results back from its
// dump. A test calls WriteLevel, then RunSim with `options`, then Dump; each run reuses the same
// level and dump files.
class LevelTest : public ::testing::Test {
protected:
    LevelTest() {
        level = scratch.dataDir() / "level";
        fs::create_directories(level / "own" / "templates");
        // The level's own templates: one the game does not have, and one in place of the game's.
        std::ofstream(level / "own" / "templates" / "Ramp.json")
            << R"({"object": {"name": "OwnRamp", "components": [{"type": "BoxCollider"}]}})";
        // The file name equals that of the game's template but the object name differs, so the
        // dump tells which of the two was loaded.
        std::ofstream(level / "own" / "templates" / "Crate.json")
            << R"({"object": {"name": "OwnCrate", "components": [{"type": "BoxCollider"}]}})";
        options.dataDir = scratch.dataDir();
        options.quiet = true;
        options.frames = 3;
        options.dump = scratch.dataDir() / "dump.json";
    }
    void WriteLevel(const std::string& json) {
        options.sceneFile = level / "level.json";
        std::ofstream(options.sceneFile) << json;
    }
    Json Dump() {
        std::ifstream in(options.dump);
        return Json::parse(in);
    }
    // Returns the first object of that name, or null. The pointer leads into `dump`, which must
    // outlive it, so pass a named variable and not the result of Dump() directly.
    const Json* Object(const Json& dump, const std::string& name) {
        for (const auto& o : dump["objects"])
            if (o["name"] == name) return &o;
        return nullptr;
    }
    TestEngine scratch;
    fs::path level;
    SimOptions options;
};

TEST_F(LevelTest, ItsOwnAssetsComeFirstAndTheGamesStillServe) {
    const std::string objects = R"("objects": [{"template": "templates/Ramp.json"}, {"template": "templates/Crate.json"},
        {"template": "templates/Player.json"}])";
    // The folder is given relative to the scene file, so "own" is the one made beside level.json.
    WriteLevel(std::string(R"({"assets": "own", )") + objects + "}");
    ASSERT_EQ(RunSim(options), 0);
    Json d = Dump();
    EXPECT_NE(Object(d, "OwnRamp"), nullptr) << "the level's own template";
    EXPECT_NE(Object(d, "Player"), nullptr) << "the game's template";
    EXPECT_EQ(Object(d, "OwnCrate"), nullptr) << "a scene's folder adds content; it does not replace the game's";

    // The same objects without the "assets" key: now only the extra folder can supply OwnRamp.
    WriteLevel("{" + objects + "}");
    options.extraAssets = {level / "own"};
    ASSERT_EQ(RunSim(options), 0);
    d = Dump();
    EXPECT_NE(Object(d, "OwnRamp"), nullptr);
    EXPECT_NE(Object(d, "OwnCrate"), nullptr) << "--assets-extra, chosen by whoever runs the game, comes first";

    // Cleared so that the last case depends on the scene's own "assets" path alone. That path
    // climbs out of the level's folder, and the run must end with code 2.
    options.extraAssets.clear();
    WriteLevel(R"({"assets": "../elsewhere", "objects": []})");
    EXPECT_EQ(RunSim(options), 2) << "a scene's folder lies beside or below it";
}

TEST_F(LevelTest, OverridesSwitchComponentsAndTheDumpShowsLiveState) {
    // An override's path is relative to the template's root: "Head" names a child, and the empty
    // path is the root object itself.
    WriteLevel(R"({"objects": [{"template": "templates/Player.json", "overrides": [
        {"path": "Head", "component": "GazeReticle", "enabled": false},
        {"path": "", "component": "PlayerController", "fields": {"hp": 80}}]}]})");
    ASSERT_EQ(RunSim(options), 0);
    const Json d = Dump();
    const Json* head = Object(d, "Head");
    const Json* player = Object(d, "Player");
    // Stops the test here if either object is missing, before the pointers are used below.
    ASSERT_TRUE(head && player);
    for (const auto& c : (*head)["components"])
        if (c["type"] == "GazeReticle") {
            EXPECT_FALSE(c["enabled"].get<bool>());
        }
    for (const auto& c : (*player)["components"])
        if (c["type"] == "PlayerController") {
            // The override sets the field `hp`, while the check reads the live value `health`, so
            // it shows that the number reached the running component.
            EXPECT_EQ(c["live"]["health"], 80.0);
        }
}

}  // namespace
