// The on-foot mission, run as designers run it (`vrshooter sim --scene Mission --autoplay`):
// the test player takes the key, opens the gate, clears the enemies, teleports to the yard, sets
// both bombs and leaves through the exit; a player who does nothing dies.

#include <gtest/gtest.h>

#include "tests/support/ContentRun.h"

using namespace vr;
using namespace vr::test;

namespace {

// The fields of the first component of `type` on the object at `path` of the dump.
const Json* Fields(const Json& dump, const std::string& path, const std::string& type) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path)
            for (const auto& c : o["components"])
                if (c["type"] == type) return &c["fields"];
    return nullptr;
}

TEST(MissionTest, AutoplayTakesTheKeyOpensTheGateSetsBothBombsAndLeaves) {
    ContentRun run;
    // The last frames of the mission, then the whole run until the win.
    const Json before = run.Run("Mission", 60 * 120, true, "Win");
    ASSERT_EQ(before["scene"], "Win") << "the mission is won within two minutes";
    const long long lastFrame = before["scenes"][0]["lastFrame"];
    EXPECT_EQ(before["scenes"].size(), 2u) << "Mission, then Win, and never Death";
    EXPECT_EQ(HookErrors(before), "");

    const Json end = run.Run("Mission", lastFrame - 5, true);
    ASSERT_EQ(end["scene"], "Mission");
    const Json* gaze = Fields(end, "Player", "PlayerInteraction");
    const Json* touch = Fields(end, "Player/Ray", "HandManager");
    ASSERT_TRUE(gaze && touch);
    EXPECT_EQ((*gaze)["backPack"], Json({"Null", "B3", "K1"})) << "the gate key, by gaze";
    EXPECT_EQ((*touch)["backPack"], Json({"Null", "defult", "K2"})) << "the exit key, by touch";
    for (const char* bomb : {"BombLeft", "BombRight"}) EXPECT_EQ((*Fields(end, bomb, "Bomb"))["bombActive"], true) << bomb;
    EXPECT_EQ(Fields(end, "Gate", "Animator"), nullptr) << "the clean-up volume in the yard removed the gate";
    const Json* teleport = Fields(end, "Player", "RayTeleport");
    EXPECT_EQ((*teleport)["mobsInMap"], 0);
    for (const auto& o : end["objects"]) {
        if (o["path"] == "Player") EXPECT_EQ(o["position"], Json({6.0, 0.0, 14.0})) << "on the exit's teleport point";
        if (o["path"] == "ExitLamp" || o["path"] == "Exit/FinalBlast") EXPECT_EQ(o["active"], true) << o["path"];
        if (o["path"] == "Player/UI/EndScreen/Message")
            EXPECT_EQ(o["components"][0]["fields"]["text"], "Mission complete");
    }
}

TEST(MissionTest, PlayerWhoDoesNothingDies) {
    ContentRun run;
    const Json dump = run.Run("Mission", 60 * 240, false);
    EXPECT_EQ(dump["scene"], "Death");
    ASSERT_EQ(dump["scenes"].size(), 2u);
    EXPECT_EQ(dump["scenes"][0]["name"], "Mission");
}

}  // namespace
