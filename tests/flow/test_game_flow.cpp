// The game's own scene flow, run headless on the game's content as a player would go through
// it: boot, the guide on the first start, the menu (level "Insane" and the first mission), the
// loader screen, the briefing, the mission won by the test player, "Win" recording the
// achievement, and back in the menu the mission's label showing it.

#include <gtest/gtest.h>

#include "tests/support/ContentRun.h"

using namespace vr;
using namespace vr::test;

namespace {

std::vector<std::string> Scenes(const Json& dump) {
    std::vector<std::string> names;
    for (const auto& s : dump["scenes"]) names.push_back(s["name"]);
    return names;
}

std::string Text(const Json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path)
            for (const auto& c : o["components"])
                if (c["type"] == "TextMesh") return c["fields"]["text"];
    return "(no text at " + path + ")";
}

// Hook errors, and scene loads that named a scene the build does not have.
std::string Problems(const Json& dump) {
    std::string problems = HookErrors(dump);
    for (const auto& line : dump["log"])
        if (line.get<std::string>().find("is not in the build list") != std::string::npos) problems += line.get<std::string>() + "\n";
    return problems;
}

TEST(GameFlow, FromBootThroughAnInsaneWinBackToTheMenu) {
    ContentRun run;
    const Json dump = run.Run("", 6000, true, "",
                              "frame 0 choose button BackToMenu, difficulty 0.3, mission ActionScene, "
                              "button StartMission, button Menu\n");
    EXPECT_EQ(Scenes(dump), (std::vector<std::string>{"Boot", "UiMenu", "UiGuide", "UiMenu", "FirstLoad", "Briefing",
                                                      "ActionScene", "Win", "UiMenu"}));
    EXPECT_EQ(dump["settings"]["Achievement"],
              "ActionScene:0.3|ActionScene2:10|ActionScene3:10|ActionScene4:10|ActionScene5:10");
    EXPECT_EQ(dump["settings"]["NeedScene"], "ActionScene");
    EXPECT_EQ(dump["settings"]["LastScene"], "ActionScene");
    EXPECT_EQ(dump["settings"]["Difficulty"], "1") << "the menu resets the level";
    EXPECT_EQ(Text(dump, "PlayPage/ActionScene/Label"), "1. Courtyard\nDifficulty: Insane");
    EXPECT_EQ(Text(dump, "PlayPage/ActionScene2/Label"), "2. Air raid\nDifficulty: ---");
    EXPECT_EQ(Problems(dump), "");

    // The second start of the game goes straight to the menu, and a menu left alone stays.
    const Json again = run.Run("", 900, false);
    EXPECT_EQ(Scenes(again), (std::vector<std::string>{"Boot", "UiMenu"}));
    EXPECT_EQ(Text(again, "PlayPage/ActionScene/Label"), "1. Courtyard\nDifficulty: Insane");
}

TEST(GameFlow, TheDeathScreenLeadsBackToTheMission) {
    ContentRun run;
    const Json dump = run.Run("ActionScene", 300, false, "",
                              "frame 10 call Player PlayerController Death false\n"
                              "frame 11 choose button TryAgain\n");
    EXPECT_EQ(Scenes(dump), (std::vector<std::string>{"ActionScene", "Death", "ActionScene"}));
    EXPECT_FALSE(dump["settings"].contains("Achievement"));
    EXPECT_EQ(Problems(dump), "");
}

}  // namespace
