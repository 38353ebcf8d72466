// `vrshooter validate`: each configuration warning from a small scene that trips it (and none
// from the shipped content), one broken template or material reported once with the places
// that use it, and one file checked against the game's content.

#include <gtest/gtest.h>

#include <fstream>

#include "app/Sim.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Runs `RunValidate` over small content trees and single files written for each test, and checks
// its return code together with the report it prints. The builders below splice JSON text, and
// their flags each change or leave out one thing, so a case differs from the sound scene in one
// respect. `Validate` returns the captured standard output and passes the code back through `rc`,
// and `Count` tells a message printed once from one that is repeated. The tests tell three codes
// apart: 0 when there are warnings at most, 1 for problems in the content, 2 for a path that does
// not exist.
std::string Validate(const std::filesystem::path& target, int& rc) {
    // GoogleTest allows one open capture of standard output at a time, so the capture opened here
    // has to be closed by GetCapturedStdout before the next call.
    testing::internal::CaptureStdout();
    rc = RunValidate(target);
    return testing::internal::GetCapturedStdout();
}

// The search resumes one character after each match, so overlapping matches count as well: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A walkable floor, a player on layer 11 with its overlay and obstacle, and one zombie.
constexpr const char* kFloor = R"({"name": "Ground", "position": [0, -0.5, 0], "scale": [30, 1, 30], "components": [{"type": "BoxCollider"}]})";
// The optional obstacle brings its own leading comma, which keeps the component list valid JSON
// with or without it. The child must stay named Blood, because `cameraCanvasBloodHP` refers to it
// by the path Player/Blood.
std::string Player(bool obstacle = true, int layer = 11) {
    return std::string(R"({"name": "Player", "tag": "Player", "layer": )") + std::to_string(layer) + R"(, "components": [
        {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 2, "center": [0, 1, 0]}},
        {"type": "PlayerController", "fields": {"hp": 100, "cameraCanvasBloodHP": "Player/Blood"}})" +
           (obstacle ? R"(, {"type": "NavMeshObstacle", "fields": {"shape": "Capsule"}})" : "") + R"(],
      "children": [{"name": "Blood", "components": [{"type": "MeshRenderer"}]}]})";
}
// `name` goes into both the object and its `psBlood` path, so two zombies of one name also share
// one path. The collider text ends with a comma because it comes first in its list, and the blood
// text begins with one because it comes last.
std::string Zombie(const std::string& name = "Zombie1", bool blood = true, bool collider = true) {
    return R"({"name": ")" + name + R"(", "tag": "goal", "layer": 11, "position": [0, 0, 8], "components": [)" +
           std::string(collider ? R"({"type": "BoxCollider", "fields": {"size": [0.7, 1.9, 0.5]}}, )" : "") +
           R"({"type": "NavMeshAgent"}, {"type": "Zombie", "fields": {"hp": 30)" +
           (blood ? R"(, "psBlood": ")" + name + R"(/Blood")" : "") + R"(}}],
      "children": [{"name": "Blood", "components": [{"type": "ParticleSystem"}]}]})";
}
// The floor takes /objects/0, so whatever is passed in starts at /objects/1. `objects` must hold
// at least one object, or the list would end in a comma.
std::string Scene(const std::string& objects) { return R"({"objects": [)" + std::string(kFloor) + ", " + objects + "]}"; }

TEST(ValidateWarnings, EachFromASmallSceneThatTripsIt) {
    struct Case {
        const char* what;
        std::string scene;
        const char* warning;  // "" for a scene that is fine
    };
    // Apart from the first, each scene is the sound one with a single change. Moving the player to
    // layer 0 leaves the zombie on layer 11, so its sight ray can no longer meet the player; the
    // two Twins both refer to Twin/Blood.
    const Case cases[] = {
        {"a sound scene", Scene(Player() + ", " + Zombie()), ""},
        {"player without an obstacle", Scene(Player(false) + ", " + Zombie()),
         "'Player': the player has no NavMeshObstacle"},
        {"sight that never meets the player", Scene(Player(true, 0) + ", " + Zombie()),
         "'Zombie1': its sight ray looks along layer 11 for an object tagged \"Player\""},
        {"a goal the gun cannot hit", Scene(Player() + ", " + Zombie("Zombie1", true, false)),
         "'Zombie1': tagged \"goal\" without a collider of its own on layer 11"},
        {"two objects behind one path", Scene(Player() + ", " + Zombie("Twin") + ", " + Zombie("Twin")),
         "Zombie.psBlood names 'Twin/Blood', a path that several objects share"},
        {"a required reference left empty", Scene(Player() + ", " + Zombie("Zombie1", false)),
         "'Zombie1': Zombie.psBlood is empty; the blood effect played at each hit"},
        {"a machine without its animator", Scene(Player() + R"(, {"name": "Tank", "tag": "goal", "layer": 11, "components": [
             {"type": "BoxCollider"}, {"type": "HpMachine", "fields": {"type": "AnimationType"}}]})"),
         "'Tank': HpMachine of type AnimationType without an Animator"},
    };
    for (const auto& c : cases) {
        TestEngine t;
        t.WriteAsset("build.json", R"({"scenes": ["Level"]})");
        t.WriteAsset("scenes/Level.json", c.scene);
        int rc = 0;
        const std::string out = Validate(t.assetsDir(), rc);
        EXPECT_EQ(rc, 0) << c.what << ": warnings do not fail the check\n" << out;
        // An empty string marks the scene that must stay free of warnings; testing its first
        // character is enough to recognise it.
        if (*c.warning == '\0') {
            EXPECT_EQ(out.find("warning:"), std::string::npos) << c.what << "\n" << out;
        } else {
            // Exactly one warning is required, so a case also fails if its change sets off a
            // second check. A scene added here must therefore be sound in every other respect.
            EXPECT_EQ(Count(out, "warning:"), 1u) << c.what << "\n" << out;
            EXPECT_NE(out.find(c.warning), std::string::npos) << c.what << "\n" << out;
        }
    }
}

// 1e300 is valid JSON and fits a double, but the largest float is about 3.4e38. With the floor at
// index 0 and the player at 1, the object Far is /objects/2.
TEST(Validate, ANumberNoFloatCanHoldIsAProblem) {
    TestEngine t;
    t.WriteAsset("build.json", R"({"scenes": ["Level"]})");
    t.WriteAsset("scenes/Level.json", Scene(Player() + R"(, {"name": "Far", "position": [1e300, 0, 0]})"));
    int rc = 0;
    const std::string out = Validate(t.assetsDir(), rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("Level.json: /objects/2/position/0: number out of range: 1e+300"), std::string::npos) << out;
}

TEST(ValidateWarnings, NoneOnTheShippedContent) {
    int rc = 0;
    const std::string out = Validate(VR_SOURCE_ASSETS, rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out.find("warning:"), std::string::npos) << out;
    // The leading space matters: without it, a report of "10 problems, 0 warnings" would match
    // too.
    EXPECT_NE(out.find(" 0 problems, 0 warnings"), std::string::npos) << out;
}

TEST(Validate, ABrokenTemplateOrMaterialIsOneProblemWithThePlacesThatUseIt) {
    TestEngine t;
    t.WriteAsset("build.json", R"({"scenes": ["A", "B"]})");
    t.WriteAsset("materials/bad.json", R"({"colour": [1, 0, 0]})");
    t.WriteTemplate("templates/Crate.json", R"({"object": {"name": "Crate", "layer": 99}})");
    // Both scenes get this same text. Each uses the template twice and the material twice, which
    // makes four uses of either one across A and B. M1 stands at index 2, hence the path
    // /objects/2 expected for the material below.
    const std::string uses = R"({"objects": [{"template": "templates/Crate.json"}, {"template": "templates/Crate.json", "name": "C2"},
        {"name": "M1", "components": [{"type": "MeshRenderer", "fields": {"material": "materials/bad.json"}}]},
        {"name": "M2", "components": [{"type": "MeshRenderer", "fields": {"material": "materials/bad.json"}}]}]})";
    t.WriteAsset("scenes/A.json", uses);
    t.WriteAsset("scenes/B.json", uses);
    int rc = 0;
    const std::string out = Validate(t.assetsDir(), rc);
    EXPECT_EQ(rc, 1);
    // Layer 99 lies outside 0..31. The fault sits in the template file, so it must be printed once
    // however many objects are made from it.
    EXPECT_EQ(Count(out, "expected a layer number 0..31, got 99"), 1u) << out;
    EXPECT_EQ(Count(out, "bad.json: /colour: unknown key"), 1u) << out;
    EXPECT_NE(out.find("used at 4 places: "), std::string::npos) << "each template use, in both scenes\n" << out;
    EXPECT_NE(out.find("A.json /objects/2/components/0/fields/material"), std::string::npos) << out;
    EXPECT_NE(out.find("validate: 3 files checked, 2 problems"), std::string::npos) << out;
}

// These files lie in the data folder, outside any content tree, so the templates and the material
// they name have to be found elsewhere, in the game's own content.
TEST(Validate, OneFileAgainstTheGamesContent) {
    TestEngine t;
    const auto level = t.dataDir() / "my-level.json";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before `Validate` reads it.
    std::ofstream(level) << R"({"objects": [{"template": "templates/Player.json"}, {"template": "templates/Zombie.json", "name": "Z",
        "overrides": [{"path": "", "component": "Zombie", "fields": {"target": "Player"}}]}]})";
    int rc = 0;
    std::string out = Validate(level, rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("my-level.json: /objects/1/overrides/0/fields/target: unknown field 'target' of Zombie (fields: "),
              std::string::npos) << out;
    EXPECT_NE(out.find("validate: 1 files checked, 1 problems"), std::string::npos) << out;

    const auto tmpl = t.dataDir() / "Box.json";
    std::ofstream(tmpl) << R"({"object": {"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"material": "materials/crate.json"}}]}})";
    out = Validate(tmpl, rc);
    EXPECT_EQ(rc, 0) << "a template file, its material found in the game's content\n" << out;

    // A missing file prints nothing on standard output. `rc` is set by the call inside this check,
    // so the next line has to come after it.
    EXPECT_EQ(Validate(t.dataDir() / "none.json", rc), "");
    EXPECT_EQ(rc, 2);
}

}  // namespace
