// The supply yard (mission 3, on foot), run as designers run it (`vrshooter sim --scene
// ActionScene3 --autoplay`): the test player takes the key, opens the gate, clears the enemies,
// teleports to the yard, sets both bombs and leaves through the exit. (The idle player's death
// is with every mission's, in tests/flow/test_mission_runs.cpp.)

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/ContentRun.h"

using namespace vr;
using namespace vr::test;

namespace {

TEST(SupplyYardMission, AutoplayTakesTheKeyOpensTheGateSetsBothBombsAndLeaves) {
    ContentRun run;
    // The last frames of the mission, then the whole run until the win.
    const Json before = run.Run("ActionScene3", 60 * 120, true, "Win");
    ASSERT_EQ(before["scene"], "Win") << "the mission is won within two minutes";
    const long long lastFrame = before["scenes"][0]["lastFrame"];
    EXPECT_EQ(before["scenes"].size(), 2u) << "the mission, then Win, and never Death";
    EXPECT_EQ(HookErrors(before), "");

    const Json end = run.Run("ActionScene3", lastFrame - 5, true);
    ASSERT_EQ(end["scene"], "ActionScene3");
    const Json* gaze = DumpFields(end, "Player", "PlayerInteraction");
    const Json* touch = DumpFields(end, "Player/Ray", "HandManager");
    ASSERT_TRUE(gaze && touch);
    EXPECT_EQ((*gaze)["backPack"], Json({"Null", "B3", "K1"})) << "the gate key, by gaze";
    EXPECT_EQ((*touch)["backPack"], Json({"Null", "defult", "K2"})) << "the exit key, by touch";
    for (const char* bomb : {"BombLeft", "BombRight"}) EXPECT_EQ((*DumpFields(end, bomb, "Bomb"))["bombActive"], true) << bomb;
    EXPECT_EQ(DumpFields(end, "Gate", "Animator"), nullptr) << "the clean-up volume in the yard removed the gate";
    const Json* teleport = DumpFields(end, "Player", "RayTeleport");
    EXPECT_EQ((*teleport)["mobsInMap"], 0);
    for (const auto& o : end["objects"]) {
        if (o["path"] == "Player") {
            EXPECT_EQ(o["position"], Json({6.0, 0.0, 14.0})) << "on the exit's teleport point";
        }
        if (o["path"] == "ExitLamp" || o["path"] == "Exit/FinalBlast") {
            EXPECT_EQ(o["active"], true) << o["path"];
        }
        if (o["path"] == "Player/UI/EndScreen/Message") {
            EXPECT_EQ(o["components"][0]["fields"]["text"], "Mission complete");
        }
    }
}

}  // namespace
