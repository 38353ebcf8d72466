// Every mission as a player meets it: from the boot scene through the guide and the menu (the
// level picked by its name, the mission by its button), the loader screen and the briefing, to
// "Win" by the test player, with the win recorded at that level; and every mission left to a
// player who does nothing, which ends in "Death".

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/support/ContentRun.h"

using namespace vr;
using namespace vr::test;

namespace {

struct MissionCase {
    const char* scene;
    const char* level;   // the menu's name of the difficulty played
    const char* number;  // how the achievement records it
    int winWithin;       // seconds of the mission the test player may take
    int dieWithin;       // seconds an idle player lasts at most
};

const MissionCase kMissions[] = {
    {"ActionScene", "Incredible", "0.1", 30, 120},
    {"ActionScene2", "Normal", "0.7", 100, 100},
    {"ActionScene3", "High", "0.6", 120, 240},
    {"ActionScene4", "Insane", "0.3", 100, 100},
    {"ActionScene5", "Low", "1", 120, 150},
};

std::string CaseName(const ::testing::TestParamInfo<MissionCase>& info) { return info.param.scene; }
void PrintTo(const MissionCase& c, std::ostream* out) { *out << c.scene << " at " << c.level; }

// The achievement string after the first win of `scene` at `number`.
std::string RecordedWin(const std::string& scene, const std::string& number) {
    std::string entries;
    for (const char* mission : {"ActionScene", "ActionScene2", "ActionScene3", "ActionScene4", "ActionScene5"})
        entries += fmt::format("{}{}:{}", entries.empty() ? "" : "|", mission, mission == scene ? number : "10");
    return entries;
}

class MissionRun : public ::testing::TestWithParam<MissionCase> {};

TEST_P(MissionRun, WonFromTheBootThroughTheMenuAtTheChosenLevel) {
    const MissionCase& c = GetParam();
    ContentRun run;
    // About 20 s of menus, the mission, and back to the menu from "Win".
    const Json dump = run.Run("", 60 * (30 + c.winWithin), true, "",
                              fmt::format("frame 0 choose button BackToMenu, difficulty {}, mission {}, button StartMission, "
                                          "button Menu\n", c.level, c.scene));
    ASSERT_EQ(SceneNames(dump), (std::vector<std::string>{"Boot", "UiMenu", "UiGuide", "UiMenu", "FirstLoad", "Briefing",
                                                          c.scene, "Win", "UiMenu"}))
        << "won within " << c.winWithin << " s";
    const Json& mission = dump["scenes"][6];
    EXPECT_LE(mission["lastFrame"].get<int>() - mission["firstFrame"].get<int>(), 60 * c.winWithin);
    EXPECT_EQ(dump["settings"]["NeedScene"], c.scene);
    EXPECT_EQ(dump["settings"]["LastScene"], c.scene);
    EXPECT_EQ(dump["settings"]["Achievement"], RecordedWin(c.scene, c.number));
    const std::string label = DumpText(dump, std::string("PlayPage/") + c.scene + "/Label");
    EXPECT_EQ(label.substr(label.find('\n') + 1), std::string("Difficulty: ") + c.level) << "the menu shows the record";
    EXPECT_EQ(Problems(dump), "");
}

TEST_P(MissionRun, APlayerWhoDoesNothingDies) {
    const MissionCase& c = GetParam();
    ContentRun run;
    const Json dump = run.Run(c.scene, 60 * c.dieWithin, false, "Death");
    ASSERT_EQ(dump["scene"], "Death") << "dead within " << c.dieWithin << " s";
    EXPECT_EQ(SceneNames(dump), (std::vector<std::string>{c.scene, "Death"}));
    EXPECT_EQ(Problems(dump), "");
}

INSTANTIATE_TEST_SUITE_P(Missions, MissionRun, ::testing::ValuesIn(kMissions), CaseName);

}  // namespace
