// The game's own scene flow, run headless on the game's content as a player would go through
// it: boot, the guide on the first start, the menu (level "Insane" and the first mission), the
// loader screen, the briefing, the mission won by the test player, "Win" recording the
// achievement, and back in the menu the mission's label showing it; the briefing of the chosen
// mission; the developer's creator scene behind the M key; the death screen's way back.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/ContentRun.h"

using namespace vr;
using namespace vr::test;

namespace {

TEST(GameFlow, FromBootThroughAnInsaneWinBackToTheMenu) {
    ContentRun run;
    const Json dump = run.Run("", 6000, true, "",
                              "frame 0 choose button BackToMenu, difficulty 0.3, mission ActionScene, "
                              "button StartMission, button Menu\n");
    EXPECT_EQ(SceneNames(dump), (std::vector<std::string>{"Boot", "UiMenu", "UiGuide", "UiMenu", "FirstLoad", "Briefing",
                                                      "ActionScene", "Win", "UiMenu"}));
    EXPECT_EQ(dump["settings"]["Achievement"],
              "ActionScene:0.3|ActionScene2:10|ActionScene3:10|ActionScene4:10|ActionScene5:10");
    EXPECT_EQ(dump["settings"]["NeedScene"], "ActionScene");
    EXPECT_EQ(dump["settings"]["LastScene"], "ActionScene");
    EXPECT_EQ(dump["settings"]["Difficulty"], "1") << "the menu resets the level";
    EXPECT_EQ(DumpText(dump, "PlayPage/ActionScene/Label"), "1. Courtyard\nDifficulty: Insane");
    EXPECT_EQ(DumpText(dump, "PlayPage/ActionScene2/Label"), "2. Air raid\nDifficulty: ---");
    EXPECT_EQ(Problems(dump), "");

    // The second start of the game goes straight to the menu, and a menu left alone stays.
    const Json again = run.Run("", 900, false);
    EXPECT_EQ(SceneNames(again), (std::vector<std::string>{"Boot", "UiMenu"}));
    EXPECT_EQ(DumpText(again, "PlayPage/ActionScene/Label"), "1. Courtyard\nDifficulty: Insane");
}

TEST(GameFlow, TheBriefingBriefsTheChosenMission) {
    ContentRun run;
    // The briefing opens about 6 s after the start and waits for the player.
    const Json dump = run.Run("", 60 * 10, false, "", "frame 0 choose button BackToMenu, difficulty High, mission ActionScene2\n");
    ASSERT_EQ(SceneNames(dump), (std::vector<std::string>{"Boot", "UiMenu", "UiGuide", "UiMenu", "FirstLoad", "Briefing"}));
    EXPECT_EQ(dump["settings"]["Difficulty"], "0.6");
    for (const char* page : {"ActionScene", "ActionScene2", "ActionScene3", "ActionScene4", "ActionScene5"})
        EXPECT_EQ((*DumpObject(dump, std::string("Orders/") + page))["active"], page == std::string("ActionScene2")) << page;
    EXPECT_EQ(DumpText(dump, "Orders/ActionScene2/Title"), "2. Air raid");
    EXPECT_EQ(Problems(dump), "");
}

TEST(GameFlow, TheMKeyInTheMenuOpensTheCreatorWhoseButtonsMakeWhatTheyName) {
    ContentRun run;
    const Json dump = run.Run("", 60 * 12, false, "",
                              "frame 0 choose button BackToMenu\n"
                              "time 4 release M\n"
                              "time 4 choose button MakeZombie, button MakeMachine, button MakeZombie\n");
    ASSERT_EQ(SceneNames(dump), (std::vector<std::string>{"Boot", "UiMenu", "UiGuide", "UiMenu", "Creator"}));
    int zombies = 0, machines = 0;
    for (const auto& o : dump["objects"]) {
        zombies += o["name"] == "Zombie" && o["tag"] == "goal";
        machines += o["name"] == "MachineAnimated" && o["tag"] == "goal";
    }
    EXPECT_EQ(zombies, 2);
    EXPECT_EQ(machines, 1);
    EXPECT_EQ(Problems(dump), "");
}

TEST(GameFlow, TheDeathScreenLeadsBackToTheMission) {
    ContentRun run;
    const Json dump = run.Run("ActionScene", 300, false, "",
                              "frame 10 call Player PlayerController Death false\n"
                              "frame 11 choose button TryAgain\n");
    EXPECT_EQ(SceneNames(dump), (std::vector<std::string>{"ActionScene", "Death", "ActionScene"}));
    EXPECT_FALSE(dump["settings"].contains("Achievement"));
    EXPECT_EQ(Problems(dump), "");
}

}  // namespace
