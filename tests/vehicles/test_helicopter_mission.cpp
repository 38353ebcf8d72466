// The helicopter mission, run as designers run it (`vrshooter sim --scene ActionScene2`): after the
// briefing the helicopter flies its path over two convoys with air defence; the test player keeps
// the trucks in the bazooka's sight and shoots the incoming rockets down and lands; a player who
// does nothing is worn down by the air-defence rockets.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/ContentRun.h"

using namespace vr;
using namespace vr::test;

namespace {

TEST(HelicopterMissionTest, AutoplayDestroysBothConvoysShootsTheRocketsDownAndLands) {
    ContentRun run;
    const Json won = run.Run("ActionScene2", 60 * 100, true, "Win");
    ASSERT_EQ(won["scene"], "Win") << "won within 100 s";
    ASSERT_EQ(won["scenes"].size(), 2u) << "never Death";
    EXPECT_EQ(HookErrors(won), "");
    const long long landed = won["scenes"][0]["lastFrame"];

    const Json end = run.Run("ActionScene2", landed - 5, true);
    ASSERT_EQ(end["scene"], "ActionScene2");
    for (const char* truck : {"TruckA", "TruckB"}) {
        const Json* o = DumpObject(end, truck);
        ASSERT_NE(o, nullptr) << truck;
        EXPECT_EQ((*o)["tag"], "goal_crashed") << truck;
    }
    EXPECT_EQ((*DumpComponent(end, "EndScreen", "Camera"))["enabled"], true);
    EXPECT_EQ(DumpText(end, "EndScreen/Message"), "Mission complete");
    EXPECT_EQ(DumpText(end, "EndScreen/Destruction").rfind("Destruction: ", 0), 0u);
    EXPECT_NE(DumpText(end, "EndScreen/Destruction"), "Destruction: 0") << "the trucks' wrecks count";
    EXPECT_NE(DumpObject(end, "Verto"), nullptr) << "the helicopter hovers at the landing, the searchlights on it";

    // Halfway: the briefing is over, the helicopter flies, the first convoy is burning and the
    // display has lost less than the failing amount to what got through.
    const Json mid = run.Run("ActionScene2", landed / 2, true);
    EXPECT_EQ((*DumpComponent(mid, "Verto/Player/Briefing", "TaskDisplay"))["enabled"], false) << "the briefing is over";
    EXPECT_EQ((*DumpComponent(mid, "Verto", "Animator"))["enabled"], true);
    EXPECT_EQ((*DumpComponent(mid, "Verto/Engine", "AudioSource"))["enabled"], true);
    EXPECT_GT((*DumpObject(mid, "Verto"))["position"][2].get<double>(), -100) << "on its way";
    EXPECT_GT((*DumpFields(mid, "Verto/Player/UI", "_UI"))["HP"].get<int>(), 100);
    EXPECT_EQ((*DumpObject(mid, "TruckA"))["tag"], "goal_crashed");
    // The searchlight by the first towers still follows the helicopter (pitch down is positive).
    const Json& light = *DumpObject(mid, "SearchlightA");
    const double pitch = light["rotation"][0].get<double>() * M_PI / 180, yaw = light["rotation"][1].get<double>() * M_PI / 180;
    const double forward[3] = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    double to[3], length = 0, dot = 0;
    for (int i = 0; i < 3; ++i) {
        to[i] = (*DumpObject(mid, "Verto"))["position"][i].get<double>() - light["position"][i].get<double>();
        length += to[i] * to[i];
    }
    for (int i = 0; i < 3; ++i) dot += forward[i] * to[i] / std::sqrt(length);
    EXPECT_GT(dot, 0.999);
}

TEST(HelicopterMissionTest, APlayerWhoDoesNothingIsShotDown) {
    ContentRun run;
    const Json lost = run.Run("ActionScene2", 60 * 100, false, "Death");
    ASSERT_EQ(lost["scene"], "Death");
    ASSERT_EQ(lost["scenes"].size(), 2u);
    EXPECT_EQ(HookErrors(lost), "");
    const long long shotDown = lost["scenes"][0]["lastFrame"];

    const Json end = run.Run("ActionScene2", shotDown - 5, false);
    const Json* hud = DumpFields(end, "Verto/Player/UI", "_UI");
    ASSERT_NE(hud, nullptr);
    EXPECT_LT((*hud)["HP"].get<int>(), 0);
    EXPECT_EQ(DumpText(end, "EndScreen/Message"), "Mission failed");
    EXPECT_EQ((*DumpObject(end, "TruckA"))["tag"], "goal") << "nobody aimed at it";
}

}  // namespace

namespace {

// The night pass: the landing wins whatever is left standing, so the test player's win must
// come with every convoy burning and the helicopter still in one piece.
TEST(HelicopterMissionTest, TheNightPassIsWonWithAllThreeConvoysBurning) {
    ContentRun run;
    const Json won = run.Run("ActionScene4", 60 * 100, true, "Win");
    ASSERT_EQ(won["scene"], "Win") << "won within 100 s";
    ASSERT_EQ(won["scenes"].size(), 2u) << "never Death";
    const long long landed = won["scenes"][0]["lastFrame"];

    const Json end = run.Run("ActionScene4", landed - 5, true);
    for (const char* truck : {"TruckA", "TruckB", "TruckC"}) {
        const Json* o = DumpObject(end, truck);
        ASSERT_NE(o, nullptr) << truck;
        EXPECT_EQ((*o)["tag"], "goal_crashed") << truck;
    }
    EXPECT_EQ(DumpText(end, "EndScreen/Message"), "Mission complete");
    EXPECT_GT((*DumpFields(end, "Verto/Player/UI", "_UI"))["HP"].get<int>(), 0);
    EXPECT_EQ(HookErrors(end), "");
}

}  // namespace
