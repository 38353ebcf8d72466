// The game's own blast content in a small yard: a blast trap next to a fuel barrel, a crate and
// rubble, and a big rocket hanging over its pad.

#include <gtest/gtest.h>

#include <fstream>

#include "effects/Explotion.h"
#include "missions/HeadUpDisplay.h"
#include "platform/scene/Engine.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Runs a real Engine on the game's own assets, so a change to a template's reach, tag or lifetime
// can break the test. SetUp writes the yard as a scene file and loads it; Run moves game time on,
// and Find and Count read what is left.
class EffectsContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions o;
        o.assetsDir = VR_SOURCE_ASSETS;
        o.dataDir = scratch.dataDir();
        o.logToStderr = false;
        o.logToFile = false;
        o.settingsInMemory = true;
        engine = std::make_unique<Engine>(o);
        const auto file = scratch.dataDir() / "Yard.json";
        std::ofstream(file) << R"({"objects": [
            {"name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [{"type": "BoxCollider"}]},
            {"name": "Player", "tag": "Player", "position": [0, 0, -20], "components": [
              {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 2, "center": [0, 1, 0]}}]},
            {"template": "templates/Hud.json", "name": "UI", "position": [0, 1, -19]},
            {"template": "templates/BlastTrap.json", "name": "Trap", "position": [0, 0, 0]},
            {"template": "templates/FuelBarrel.json", "name": "Barrel", "position": [3, 0, 0]},
            {"template": "templates/Crate.json", "name": "Crate", "position": [0, 0, 1.5]},
            {"template": "templates/effects/Rubble.json", "name": "Rubble", "position": [-2, 0, 0]},
            {"template": "templates/effects/Rubble.json", "name": "FarRubble", "position": [-12, 0, 0]},
            {"template": "templates/BigRocket.json", "name": "BigRocket", "position": [20, 0, 0]}]})";
        ASSERT_TRUE(engine->LoadSceneFileNow(file, "Yard"));
        // Half a second for the components to start before a test reads or moves anything.
        Run(0.5);
    }
    // Goes by game time, not by a number of frames: it stops after the first frame that reaches
    // `end`, so it can run over by part of a frame.
    void Run(double seconds) {
        for (double end = engine->time.time + seconds; engine->time.time < end;) engine->Frame(kDt);
    }
    int Count(std::string_view name) {
        int n = 0;
        for (const auto& o : engine->scene().objects()) n += o->name == name && !o->destroying();
        return n;
    }
    GameObject* Find(std::string_view path) { return engine->scene().Find(path); }
    void MovePlayer(const Vec3& p) { Find("Player")->SetPosition(p); }

    // Declared before the engine, so it is destroyed after it: the owner of the data folder
    // outlives the engine that uses the folder.
    TestEngine scratch;  // its data folder
    std::unique_ptr<Engine> engine;
};

TEST_F(EffectsContentTest, TheTrapBlowsUpWhatIsNearAndTheRocketFallsOnItsPad) {
    auto* hud = Find("UI")->GetComponent<HeadUpDisplay>();
    const int before = hud->point;
    MovePlayer({0, 0, 0});
    // The trap reaches 8 m: the barrel at 3 m, the crate at 1.5 m and the rubble at 2 m are
    // inside, the far rubble at 12 m is outside.
    Run(0.1);
    EXPECT_EQ(Find("Barrel"), nullptr) << "wrecked by the trap's 8 m blast";
    EXPECT_EQ(Count("BarrelWreck"), 1);
    EXPECT_GE(hud->point_stage, before + 1000);
    EXPECT_EQ(Find("Crate"), nullptr) << "broken by the blast's damage";
    EXPECT_EQ(Find("Rubble/Stone1"), nullptr) << "loose debris is cleared in economy mode";
    EXPECT_NE(Find("FarRubble/Stone1"), nullptr);
    EXPECT_EQ(Count("Fireball"), 1);
    EXPECT_TRUE(Find("Trap/Fire")->activeSelf());

    std::vector<LoadProblem> problems;
    // This is the shared template, not the copy in the yard, and it is read after the trap went
    // off, which sets the template to 2.5.
    EXPECT_EQ(engine->assets().Template("templates/effects/Blast.json", problems)->GetComponent<Explotion>()->Radius, 2.5f);
    // 0.1 + 2.1 = 2.2 s since the trap went off, past a blast's 2 s; the 3 s further down make it
    // 5.2 s, past a fireball's 5 s.
    Run(2.1);
    EXPECT_EQ(Count("Blast"), 0) << "a blast lives 2 s";
    EXPECT_EQ(Count("Fireball"), 1);
    Run(3);
    EXPECT_EQ(Count("Fireball"), 0) << "a fireball lives 5 s";

    const float hanging = Find("BigRocket/Rocket")->position().y;
    Run(1);
    EXPECT_EQ(Find("BigRocket/Rocket")->position().y, hanging) << "held until the player arrives";
    // The player's capsule is centred 1 m above its position, so going 1 m lower puts the
    // capsule's middle on the arrival point.
    MovePlayer(Find("BigRocket/Arrival")->position() - Vec3(0, 1, 0));
    Run(4);
    EXPECT_EQ(Find("BigRocket/Rocket"), nullptr);
    EXPECT_EQ(Count("BigRocketWreck"), 1);

    // Trouble in the content may show in the log alone, so one captured line containing "Error"
    // fails the test.
    for (const std::string& line : engine->log.Captured())
        EXPECT_EQ(line.find("Error"), std::string::npos) << line;
}

}  // namespace
