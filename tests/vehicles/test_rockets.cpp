// Rockets: the player's look-ahead rocket, the enemy rockets that turn to their target after a
// second, the air-defence rocket that costs health at launch and the homing on the rotor blades.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "missions/HeadUpDisplay.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "tests/missions/HudScenes.h"
#include "tests/vehicles/VehicleScenes.h"
#include "vehicles/EnemyRoket.h"
#include "vehicles/PVO_korrekt_roket.h"
#include "vehicles/RoketNPC.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

bool Near(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) { return glm::length(a - b) < tolerance; }

// A Roket at the origin, facing +Z, with the stand-in blast and its visible part.
std::string Rocket(const std::string& fields, const std::string& rotation = "[0, 0, 0]") {
    // fields comes after Exp and Exp_Rend inside the same object, so it has to begin with a comma,
    // and a key given there again, such as "Exp": null, must win over the earlier one.
    return fmt::format(R"({{"name": "Rocket", "rotation": {}, "components": [{{"type": "Roket", "fields": {{
        "Exp": {{"template": "templates/Blast.json"}}, "Exp_Rend": {{"template": "templates/BlastLook.json"}}{}}}}}]}})",
                       rotation, fields);
}

// A box of `size` metres at (0, 0, z).
std::string Box(const char* name, const char* tag, float z, float depth, bool trigger, int layer = 0) {
    // Only the depth varies; the other two sides are 1 m. z is the centre, so the face toward the
    // rocket lies at z - depth / 2: a box at 1.5 with depth 1 begins 1 m ahead.
    return fmt::format(R"({{"name": "{}", "tag": "{}", "layer": {}, "position": [0, 0, {}], "components": [
        {{"type": "BoxCollider", "fields": {{"isTrigger": {}, "size": [1, 1, {}]}}}}]}})",
                       name, tag, layer, z, trigger, depth);
}

struct LookAheadCase {
    const char* name;
    std::string objects;  // in front of a rocket that does not move
    bool explodes;
};

class RoketLookAheadTest : public ::testing::TestWithParam<LookAheadCase> {};

// The rocket is loaded with a yaw of 30 degrees and straightened before the first frame, so the
// ray has to follow the current rotation. Along the loaded heading it would be 0.5 m off to the
// side at a depth of 0.87 m and miss a target whose face is 1 m away.
TEST_P(RoketLookAheadTest, ExplodesOnlyOnTheNearestSolidColliderWithAListedTag) {
    TestEngine t;
    WriteBlastTemplates(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + Rocket("", "[0, 30, 0]") + ", " + GetParam().objects + "]}"));
    GameObject* rocket = t.Find("Rocket");
    rocket->SetPosition({0, 0, 0});
    rocket->SetRotation(EulerDegrees({0, 0, 0}));
    t.Run(3, kDt);
    EXPECT_EQ(Count(t.scene(), "Blast"), GetParam().explodes ? 1 : 0);
    EXPECT_EQ(Count(t.scene(), "BlastLook"), GetParam().explodes ? 1 : 0);
    EXPECT_EQ(Live(t.scene(), "Rocket") == nullptr, GetParam().explodes);
}

// BeyondTheRay has its near face at 3 m, past the 2 m the ray reaches. In TriggerHidesTheTarget
// the trigger spans 0.75 to 0.85 m and the target 1.35 to 1.85 m, so both are within reach and
// only the order decides. googletest builds test names from the returned strings, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoketLookAheadTest,
    ::testing::Values(LookAheadCase{"SolidTarget", Box("Target", "goal", 1.5f, 1, false), true},
                      LookAheadCase{"CrashedMachine", Box("Wreck", "goal_crashed", 1.5f, 1, false), true},
                      LookAheadCase{"DesignersTarget", Box("Mark", "T", 1.5f, 1, false), true},
                      LookAheadCase{"UnlistedTag", Box("Wall", "Untagged", 1.5f, 1, false), false},
                      LookAheadCase{"BeyondTheRay", Box("Target", "goal", 3.5f, 1, false), false},
                      LookAheadCase{"OnTheLayerRaysIgnore", Box("Target", "goal", 1.5f, 1, false, 2), false},
                      // The trigger is nearest: the target behind it is not seen, the trigger itself
                      // does not count although its tag is listed.
                      LookAheadCase{"TriggerHidesTheTarget",
                                    Box("Sight", "goal", 0.8f, 0.1f, true) + ", " + Box("Target", "goal", 1.6f, 0.5f, false), false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RoketTest, DeadLeavesTheBlastAndItsVisiblePartWhereTheRocketIs) {
    TestEngine t;
    WriteBlastTemplates(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + Rocket(R"(, "Speed": 6)", "[0, 90, 0]") + ", " +
                            R"({"name": "Target", "tag": "goal", "position": [2, 0, 0], "components": [{"type": "BoxCollider"}]}]})"));
    // At 6 m/s one frame moves the rocket 0.1 m along +X before the ray is cast, leaving the
    // target's face 1.4 m ahead. A blast at x 0.1 instead of 0 shows that the move comes first.
    t.Run(1, kDt);
    ASSERT_EQ(Live(t.scene(), "Rocket"), nullptr) << "the target is 1.5 m ahead of the rocket's face";
    const GameObject* blast = Live(t.scene(), "Blast");
    const GameObject* look = Live(t.scene(), "BlastLook");
    ASSERT_TRUE(blast && look);
    EXPECT_TRUE(Near(blast->position(), {0.1f, 0, 0})) << "where the rocket moved to in its last frame";
    EXPECT_TRUE(Near(look->position(), blast->position()));
    EXPECT_TRUE(Near(blast->forward(), {1, 0, 0})) << "facing the rocket's way";
}

struct PassCase {
    const char* name;
    float speed;  // metres per second; 60 frames a second
    bool explodes;
};

class RoketSpeedTest : public ::testing::TestWithParam<PassCase> {};

// The ray looks 2 m ahead of where the rocket has moved to: a rocket that moves 10 m a frame
// jumps over a target 10 cm thick.
TEST_P(RoketSpeedTest, AFastRocketCanPassAThinTarget) {
    // The target spans z 4.95 to 5.05. At 600 m/s the first frame ends at z 10, with the target
    // already behind. At 120 m/s the rocket stands at z 2 and looks as far as 4, then stands at 4,
    // looks as far as 6 and hits.
    TestEngine t;
    WriteBlastTemplates(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + Rocket(fmt::format(R"(, "Speed": {})", GetParam().speed)) + ", " +
                            Box("Target", "goal", 5, 0.1f, false) + "]}"));
    t.Run(10, kDt);
    EXPECT_EQ(Count(t.scene(), "Blast"), GetParam().explodes ? 1 : 0);
}

// 120 m/s is the limit at this frame rate: 2 m a frame equals the ray's length, so successive rays
// meet end to end. A longer step leaves gaps, and whether a thin target falls into one depends on
// where it stands.
INSTANTIATE_TEST_SUITE_P(Cases, RoketSpeedTest,
                         ::testing::Values(PassCase{"TenMetresAFrame", 600, false}, PassCase{"TwoMetresAFrame", 120, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// The box is the one from the SolidTarget case, so the empty list alone keeps the rocket from
// exploding.
TEST(RoketTest, WithAnEmptyTagListItNeverExplodesAndGoesAfter20Seconds) {
    TestEngine t;
    WriteBlastTemplates(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + Rocket(R"(, "tagsExplotionRocket": [])") + ", " +
                            Box("Target", "goal", 1.5f, 1, false) + "]}"));
    ExpectGoneAfter(t, "Rocket", 20 + kDt);  // counted from its start in the first frame
    EXPECT_EQ(Count(t.scene(), "Blast"), 0);
}

TEST(RoketTest, AnEmptyTemplateIsSaidOnceAndTheRestOfTheDeathGoesOn) {
    TestEngine t;
    WriteBlastTemplates(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + Rocket(R"(, "Exp": null)") + ", " + Box("Target", "goal", 1.5f, 1, false) + "]}"));
    t.Run(2, kDt);
    EXPECT_EQ(Live(t.scene(), "Rocket"), nullptr);
    EXPECT_EQ(Count(t.scene(), "BlastLook"), 1);
    EXPECT_EQ(t.log().CountExact("Roket on 'Rocket': template 'Exp' is not set; no copy made"), 1u);
}

// --- RoketNPC -----------------------------------------------------------------------------------

std::string NpcRocket(float speed) {
    // The AudioSource starts disabled, so finding it enabled later is a sign of the blast. The
    // deadly zone uses the BlastLook template, which lets the two copies be counted apart.
    return fmt::format(R"({{"name": "Rocket", "components": [
        {{"type": "BoxCollider", "fields": {{"isTrigger": true, "size": [0.3, 0.3, 1]}}}},
        {{"type": "AudioSource", "enabled": false}},
        {{"type": "RoketNPC", "fields": {{"Speed": {}, "explotion": {{"template": "templates/Blast.json"}},
          "explotionDeathZone": {{"template": "templates/BlastLook.json"}}}}}}]}})",
                       speed);
}

struct ContactCase {
    const char* name;
    const char* tag;
    bool trigger;
    bool explodes;
};

class RoketNpcContactTest : public ::testing::TestWithParam<ContactCase> {};

// With Speed 0 the rocket stays where it is: its box spans z -0.5 to 0.5 and the other -0.3 to
// 0.7, so they overlap from the first frame and only the tag and the trigger flag decide.
TEST_P(RoketNpcContactTest, ExplodesOnlyOnSolidSceneryTaggedUntaggedOrCollision) {
    const ContactCase& c = GetParam();
    TestEngine t;
    WriteBlastTemplates(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + NpcRocket(0) + ", " + Box("Other", c.tag, 0.2f, 1, c.trigger) + "]}"));
    t.Run(3, kDt);
    EXPECT_EQ(Count(t.scene(), "Blast"), c.explodes ? 1 : 0);
    EXPECT_EQ(Count(t.scene(), "BlastLook"), c.explodes ? 1 : 0) << "the deadly zone";
    EXPECT_EQ(t.Get<AudioSource>("Rocket")->enabled(), c.explodes) << "the blast sound";
    EXPECT_EQ(t.Get<BoxCollider>("Rocket")->enabled(), !c.explodes);
    EXPECT_NE(Live(t.scene(), "Rocket"), nullptr) << "the rocket lingers";
    if (!c.explodes) return;
    // The blast came within the three frames already run, so after 1.9 s it is at most 1.95 s old
    // and the rocket must still be there; 0.2 s more puts it past 2 s.
    t.RunSeconds(1.9, kDt);
    EXPECT_NE(Live(t.scene(), "Rocket"), nullptr);
    t.RunSeconds(0.2, kDt);
    EXPECT_EQ(t.Find("Rocket"), nullptr) << "2 s after the blast";
    EXPECT_EQ(Count(t.scene(), "Blast"), 1) << "no second contact once the collider is off";
}

INSTANTIATE_TEST_SUITE_P(Cases, RoketNpcContactTest,
                         ::testing::Values(ContactCase{"Scenery", "Untagged", false, true},
                                           ContactCase{"Collision", "Collision", false, true},
                                           ContactCase{"ThePlayer", "Player", false, false},
                                           ContactCase{"ATarget", "goal", false, false},
                                           ContactCase{"ATriggerVolume", "Untagged", true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// At 1 m/s the rocket has reached about z 1 when it turns, level with the player at (20, 0, 1), so
// the new heading is almost exactly +X.
TEST(RoketNpcTest, TurnsOnceToThePlayerAfterOneSecondAndItsTenSecondEndBeatsTheTail) {
    TestEngine t;
    WriteBlastTemplates(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + NpcRocket(1) +
                            R"(, {"name": "Player", "tag": "Player", "position": [20, 0, 1]}]})"));
    GameObject* rocket = t.Find("Rocket");
    t.RunSeconds(0.95, kDt);
    EXPECT_TRUE(Near(rocket->forward(), {0, 0, 1})) << "the launch direction for the first second";
    t.RunSeconds(0.1, kDt);
    EXPECT_TRUE(Near(rocket->forward(), {1, 0, 0}, 0.01f)) << "toward the player, from (0, 0, 1)";
    t.Find("Player")->SetPosition({0, 0, -30});
    t.RunSeconds(8.45 - 1.05, kDt);
    EXPECT_TRUE(Near(rocket->forward(), {1, 0, 0}, 0.01f)) << "it does not re-aim";
    // The tail begins at 8.45 s and would last until 10.45 s. The next steps reach 9.95 s with the
    // rocket alive and end at about 10.07 s with it gone, so the ten-second limit must have
    // removed it.
    t.Get<RoketNPC>("Rocket")->ExplotionRoket();
    t.RunSeconds(1.5, kDt);
    EXPECT_NE(Live(t.scene(), "Rocket"), nullptr);
    const float x = rocket->position().x;
    t.Run(1, kDt);
    EXPECT_GT(rocket->position().x, x) << "it keeps flying in its tail";
    t.RunSeconds(0.1, kDt);
    EXPECT_EQ(t.Find("Rocket"), nullptr) << "gone at 10 s, 0.5 s before its tail would end";
}

// --- EnemyRoket, PVO_roket ----------------------------------------------------------------------

TEST(EnemyRoketTest, TurnsToTheDisplayAfterOneSecondAndVanishesAt10SecondsWithoutABlast) {
    TestEngine t;
    WriteBlastTemplates(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + HudObjects() + R"(,
        {"name": "Rocket", "tag": "PvoRoket", "position": [0, 0, 0], "components": [
          {"type": "EnemyRoket", "fields": {"Speed": 0, "explotion": {"template": "templates/Blast.json"}}}]}]})"));
    t.Find("UI")->SetPosition({0, 0, -10});
    GameObject* rocket = t.Find("Rocket");
    t.RunSeconds(0.95, kDt);
    EXPECT_TRUE(Near(rocket->forward(), {0, 0, 1}));
    t.RunSeconds(0.1, kDt);
    EXPECT_TRUE(Near(rocket->forward(), {0, 0, -1}, 0.01f)) << "toward the display";
    // The 10 s count from the start in the first frame, hence the added kDt, and 1.05 s have been
    // run already. The missing blast tells this end from ExplotionRoket.
    ExpectGoneAfter(t, "Rocket", 10 + kDt - 1.05);
    EXPECT_EQ(Count(t.scene(), "Blast"), 0);
}

TEST(EnemyRoketTest, ShotDownTwiceInOneStepItLeavesOneBlast) {
    TestEngine t;
    WriteBlastTemplates(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Rocket", "tag": "PvoRoket", "components": [
          {"type": "EnemyRoket", "fields": {"explotion": {"template": "templates/Blast.json"}}}]}]})"));
    t.Run(1, kDt);
    auto* rocket = t.Get<EnemyRoket>("Rocket");
    // Both calls fall between two frames, as can happen when several contacts reach
    // BAZUKA::ShootDown in one physics step, so ExplotionRoket itself has to ignore the second
    // one.
    rocket->ExplotionRoket();
    rocket->ExplotionRoket();
    t.Run(1, kDt);
    EXPECT_EQ(Count(t.scene(), "Blast"), 1);
    EXPECT_EQ(t.Find("Rocket"), nullptr);
}

TEST(PvoRoketTest, EveryLaunchCostsOneHitWhereverTheRocketFlies) {
    TestEngine t;
    t.WriteTemplate("templates/Pvo.json", R"({"object": {"name": "Pvo", "components": [{"type": "PVO_roket", "fields": {"Speed": 30}}]}})");
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + HudObjects() + "]}"));
    t.Run(1, kDt);
    std::vector<LoadProblem> problems;
    GameObject* pvo = t->assets().Template("templates/Pvo.json", problems);
    ASSERT_NE(pvo, nullptr);
    // The three headings are 120 degrees apart, so the rockets cannot all fly at the display, yet
    // every launch must count. HP is read again once they are gone to show that the flight and the
    // end cost nothing more.
    for (float yaw : {0.0f, 120.0f, 240.0f}) t.scene().Instantiate(*pvo, {0, 0, 50}, EulerDegrees({0, yaw, 0}));
    t.Run(1, kDt);
    EXPECT_EQ(t.Get<HeadUpDisplay>("UI")->HP, 75);
    EXPECT_EQ(Count(t.scene(), "Pvo"), 3);
    ExpectGoneAfter(t, "Pvo", 5 - kDt);  // each goes 5 s after its launch
    EXPECT_EQ(t.Get<HeadUpDisplay>("UI")->HP, 75);
}

TEST(PvoRoketTest, WithoutADisplayItFliesHarmlesslyFor5Seconds) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Pvo", "components": [{"type": "PVO_roket", "fields": {"Speed": 6}}]}]})"));
    // 60 frames at 6 m/s make 6 m; the 4.05 s after them bring the age to 5.05 s, just past the
    // lifetime.
    t.Run(60, kDt);
    EXPECT_NEAR(t.Find("Pvo")->position().z, 6, 1e-3);
    t.RunSeconds(4.05, kDt);
    EXPECT_EQ(t.Find("Pvo"), nullptr);
    for (const auto& line : t.log().Captured()) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
}

TEST(PvoKorrektRoketTest, TurnsToTheRotorBladesFromTheSeventhFrameAndFollowsThem) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Pvo", "components": [{"type": "PVO_korrekt_roket"}]},
        {"name": "Blades", "tag": "Lopasti", "position": [5, 0, 0]}]})"));
    GameObject* pvo = t.Find("Pvo");
    // The blades stand at +X from the beginning, so a heading still on +Z in frames 1 to 6 is the
    // countdown holding the turn back, not a missing target.
    for (int frame = 1; frame <= 6; ++frame) {
        t.Run(1, kDt);
        EXPECT_TRUE(Near(pvo->forward(), {0, 0, 1})) << "frame " << frame;
    }
    t.Run(1, kDt);
    EXPECT_TRUE(Near(pvo->forward(), {1, 0, 0})) << "frame 7";
    t.Find("Blades")->SetPosition({0, 0, -5});
    t.Run(1, kDt);
    EXPECT_TRUE(Near(pvo->forward(), {0, 0, -1})) << "it follows every frame";
    // The call inside the check does more than read: it sets the countdown back to 6, and the six
    // frames run below depend on it.
    EXPECT_EQ(t.Get<PVO_korrekt_roket>("Pvo")->SetTimer_fuc(), 6);
    t.Find("Blades")->SetPosition({5, 0, 0});
    t.Run(6, kDt);
    EXPECT_TRUE(Near(pvo->forward(), {0, 0, -1})) << "counting again after SetTimer_fuc";
}

}  // namespace
