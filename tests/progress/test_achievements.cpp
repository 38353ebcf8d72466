// The achievement string: recording the hardest win per mission, its number format, and the
// menu's view of it.

#include <gtest/gtest.h>

#include <optional>

#include <fmt/format.h>

#include "platform/render/TextMesh.h"
#include "platform/ui/UiText.h"
#include "progress/AchievementManager.h"
#include "progress/AchievementView.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// The "Win" scene: a recorder whose event shows a banner.
constexpr const char* kWinScene = R"({"objects": [
    {"name": "Banner", "active": false},
    {"name": "Recorder", "components": [{"type": "AchievementManager",
        "fields": {"newAchievement": [{"target": "Banner", "activate": true}]}}]}]})";

// Both halves are needed because a win can fire the event while leaving the stored text as it was,
// as the case of 0.7 won again at 0.7 shows.
struct Win {
    std::string stored;  // "Achievement" after the win
    bool event;          // newAchievement fired
};

// Wins `scene` at `difficulty`, with "Achievement" holding `before` (none: a fresh installation).
Win WinMission(const std::string& scene, float difficulty, const std::optional<std::string>& before) {
    // The engine is local to the call, so no case sees the settings or the banner of another.
    TestEngine t;
    t->settings().SetString("NeedScene", scene);
    t->settings().SetFloat("Difficulty", difficulty);
    if (before) t->settings().SetString("Achievement", *before);
    // The settings are filled in before the scene loads, so the recorder finds them whichever of
    // its hooks reads them. Loading first would let it work with the designer's defaults instead.
    EXPECT_TRUE(t.LoadScene(kWinScene, "Win"));
    t.Run(1);
    // The banner starts inactive and nothing else in the scene touches it, so its being active
    // proves that newAchievement fired.
    return {t->settings().GetString("Achievement"), t.Find("Banner")->activeSelf()};
}

// A lower number is a harder win. The 10 given to missions not yet won is above every difficulty
// used here, so a first win always beats it.
TEST(Achievements, TheHardestWinPerMissionIsRecorded) {
    struct Case {
        const char* what;
        const char* scene;
        float difficulty;
        std::optional<std::string> before;
        const char* after;
        bool event;
    };
    // This is the text the first case leaves behind, used as the starting point of the replays. It
    // must outlive the table, which keeps pointers from its c_str().
    const std::string fresh3 = "ActionScene:10|ActionScene2:10|ActionScene3:0.6|ActionScene4:10|ActionScene5:10";
    // The stored text is compared in double precision with a difficulty held in single precision.
    // 0.7f is about 0.69999999, below 0.7, so it counts as harder and fires the event, although it
    // is written as "0.7" again. 0.3f is about 0.30000001 and 0.6f about 0.60000002, both above
    // their stored text, so nothing fires. Cases that end the recording expect the old text back
    // unchanged, including the entries after the broken one.
    const Case cases[] = {
        {"fresh installation, third mission at 0.6", "ActionScene3", 0.6f, std::nullopt,
         "ActionScene:10|ActionScene2:10|ActionScene3:0.6|ActionScene4:10|ActionScene5:10", true},
        {"again at 1: not harder", "ActionScene3", 1, fresh3, fresh3.c_str(), false},
        {"again at 0.6: not harder", "ActionScene3", 0.6f, fresh3, fresh3.c_str(), false},
        {"again at 0.1", "ActionScene3", 0.1f, fresh3,
         "ActionScene:10|ActionScene2:10|ActionScene3:0.1|ActionScene4:10|ActionScene5:10", true},
        // 0.7 in single precision is just below 0.7 in double precision: the same record again.
        {"0.7 won again at 0.7", "ActionScene2", 0.7f, "ActionScene:10|ActionScene2:0.7",
         "ActionScene:10|ActionScene2:0.7", true},
        {"0.3 won again at 0.3", "ActionScene2", 0.3f, "ActionScene:10|ActionScene2:0.3",
         "ActionScene:10|ActionScene2:0.3", false},
        {"\"ActionScene\" matches only its own entry", "ActionScene", 0.3f, "ActionScene2:10|ActionScene:1",
         "ActionScene2:10|ActionScene:0.3", true},
        {"a mission without an entry is not recorded", "Arena", 0.1f, "ActionScene:10", "ActionScene:10", false},
        {"a broken number ends the recording", "ActionScene", 0.1f, "ActionScene:ten|ActionScene2:10",
         "ActionScene:ten|ActionScene2:10", false},
        {"an entry without a number ends the recording", "ActionScene", 0.1f, "ActionScene:|ActionScene2:10",
         "ActionScene:|ActionScene2:10", false},
        {"odd difficulties keep 7 digits", "ActionScene", 0.123456789f, std::nullopt,
         "ActionScene:0.1234568|ActionScene2:10|ActionScene3:10|ActionScene4:10|ActionScene5:10", true},
    };
    // The checks do not stop the loop, so one run reports every failing case by its description.
    for (const Case& c : cases) {
        const Win win = WinMission(c.scene, c.difficulty, c.before);
        EXPECT_EQ(win.stored, c.after) << c.what;
        EXPECT_EQ(win.event, c.event) << c.what;
    }
}

// The short form matters because the menu's view recognises "0.3" but not "0.30". Printing the
// float with double digits would give something like 0.699999988 for 0.7.
TEST(Achievements, NumbersAreWrittenShort) {
    struct Case { float value; const char* text; };
    for (const Case c : {Case{1, "1"}, Case{0.7f, "0.7"}, Case{0.6f, "0.6"}, Case{0.3f, "0.3"}, Case{0.1f, "0.1"},
                         Case{10, "10"}, Case{2.5f, "2.5"}, Case{0, "0"}})
        EXPECT_EQ(AchievementNumber(c.value), c.text);
}

TEST(Achievements, WithoutStoredDifficultyOrChoiceTheDesignerValuesCount) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Recorder", "components": [{"type": "AchievementManager",
        "fields": {"difficulty": 0.6, "scene": "ActionScene5"}}]}]})"));
    t.Run(1);
    EXPECT_EQ(t->settings().GetString("Achievement"),
              "ActionScene:10|ActionScene2:10|ActionScene3:10|ActionScene4:10|ActionScene5:0.6");
}

// The view turns each stored entry into a level name and appends that name to the label at the
// same position. Position alone links the two, as the mission name in the entry is not compared
// with the label.
TEST(AchievementView, EachMissionLabelGainsItsLevel) {
    struct Case { std::optional<std::string> stored; std::vector<std::string> levels; };
    // Only the exact texts 0.1, 0.3, 0.6, 0.7 and 1 are shown with a level name here. "0.30",
    // "0.5", the placeholder 10 and an entry with no number at all become "---". In
    // "ActionScene5:0.1:x" the part between the colons still counts, giving "Incredible". With
    // nothing stored there are five "---", one for each mission.
    const Case cases[] = {
        {std::nullopt, {"---", "---", "---", "---", "---"}},
        {"ActionScene:0.3|ActionScene2:1|ActionScene3:0.7|ActionScene4:0.6|ActionScene5:0.1",
         {"Insane", "Low", "Normal", "High", "Incredible"}},
        {"ActionScene:0.30|ActionScene2|ActionScene3:10|ActionScene4:0.5|ActionScene5:0.1:x",
         {"---", "---", "---", "---", "Incredible"}},
        {"ActionScene:0.1|ActionScene2:1", {"Incredible", "Low"}},  // labels beyond the entries keep their text
    };
    for (const Case& c : cases) {
        TestEngine t;
        if (c.stored) t->settings().SetString("Achievement", *c.stored);
        ASSERT_TRUE(t.LoadScene(R"({"objects": [
            {"name": "M1", "components": [{"type": "TextMesh", "fields": {"text": "Mission 1"}}]},
            {"name": "M2", "components": [{"type": "UiText", "fields": {"text": "Mission 2"}}]},
            {"name": "M3", "components": [{"type": "TextMesh", "fields": {"text": "Mission 3"}}]},
            {"name": "M4", "components": [{"type": "TextMesh", "fields": {"text": "Mission 4"}}]},
            {"name": "M5", "components": [{"type": "TextMesh", "fields": {"text": "Mission 5"}}]},
            {"name": "View", "components": [{"type": "AchievementView",
                "fields": {"arrTextAchievement": ["M1", "M2", "M3", "M4", "M5"]}}]}]})"));
        t.Run(1);
        // Comparing the whole list also checks its length: the last case has two entries and must
        // give two levels, not five.
        EXPECT_EQ(t.Get<AchievementView>("View")->arrStrDifficulty, c.levels);
        for (size_t i = 0; i < 5; ++i) {
            const std::string name = fmt::format("M{}", i + 1);
            // The second label is a UiText among TextMesh labels, which checks that the view can
            // write to both kinds. Each must be fetched by its own type, since the result is
            // dereferenced at once.
            const std::string text = i == 1 ? t.Get<UiText>(name)->text : t.Get<TextMesh>(name)->text;
            const std::string title = fmt::format("Mission {}", i + 1);
            // With the last case, i = 0 expects "Mission 1", a line break and "Difficulty:
            // Incredible", while i = 2 is past the two levels and expects plain "Mission 3".
            EXPECT_EQ(text, i < c.levels.size() ? title + "\nDifficulty: " + c.levels[i] : title) << name;
        }
        // In the first case five levels are shown although nothing is stored, so the key must
        // still be absent afterwards.
        EXPECT_EQ(t->settings().HasKey("Achievement"), c.stored.has_value()) << "the view never writes";
    }
}

}  // namespace
