// The difficulty menu and the colour theme: the menu resets the level, a chosen level scales the
// mission's player; colour positions are limited to the list and the toggle keeps its own state.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/SimScript.h"
#include "core/PlayerController.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiImage.h"
#include "progress/ColorManager.h"
#include "progress/Difficulty.h"
#include "tests/core/CoreScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

// One engine goes from menu to mission and back, so the stored "Difficulty" is the only thing that
// carries the level between the scenes.
TEST(DifficultyMenu, EveryVisitResetsToLowUntilALevelIsPicked) {
    TestEngine t;
    t.AddScene("Menu", R"({"objects": [{"name": "Menu", "components": [{"type": "Difficulty"}]}]})");
    t.AddScene("Mission", "{\"objects\": [" + PlayerObject(100) + "]}");
    // Loads the mission, then runs two frames so that the scene is in place and the player has set
    // up its health before it is read. The player is looked up afresh on each call, because every
    // load brings a new one.
    auto startingHealth = [&] {
        t->LoadScene("Mission");
        t.Run(2);
        return t.Get<PlayerController>("Player")->health().GetStartHp();
    };

    // This must be stored before the menu loads. Otherwise a menu that left the setting alone
    // could not be told from one that reset it to 1.
    t->settings().SetFloat("Difficulty", 0.1f);  // left from an earlier run
    ASSERT_TRUE(t->LoadSceneNow("Menu"));
    t.Run(1);
    EXPECT_FLOAT_EQ(t->settings().GetFloat("Difficulty"), 1);
    // The pointer belongs to the menu scene now loaded and must not be used after startingHealth()
    // replaces that scene.
    auto* menu = t.Get<Difficulty>("Menu");
    menu->SetDifficulty(0.3f);
    EXPECT_FLOAT_EQ(menu->difficulty, 0.3f);
    EXPECT_FLOAT_EQ(t->settings().GetFloat("Difficulty"), 0.3f);
    EXPECT_EQ(t.log().CountExact("Click Difficulty"), 1u);
    // The level is a factor on the health given in the scene: 100 * 0.3 = 30. The comparison
    // allows for float rounding.
    EXPECT_FLOAT_EQ(startingHealth(), 30);

    // Back through the menu and straight into the mission: full health again.
    t->LoadScene("Menu");
    t.Run(2);
    // No level was picked on this visit, so the menu's reset to 1 counts and 100 * 1 = 100.
    // Without the reset the earlier 0.3 would give 30 again.
    EXPECT_FLOAT_EQ(startingHealth(), 100);
}

// A menu image (`imageType`: UiImage, SpriteRenderer or none) with a ColorManager of `colors`.
std::string ThemeScene(const std::string& imageType, const std::string& colors) {
    // The piece carries its own trailing comma, so an empty type leaves valid JSON with
    // ColorManager as the only component. Doubled braces are fmt's way of writing a single one.
    const std::string image = imageType.empty() ? "" : fmt::format(R"({{"type": "{}"}},)", imageType);
    return fmt::format(R"({{"objects": [{{"name": "Panel", "components": [{}
        {{"type": "ColorManager", "fields": {{"colors": {}}}}}]}}]}})", image, colors);
}

// White is the colour an image has when its scene gives none, so it stands for an image that was
// left alone.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};
// Same order as the constants above: position 0 is red, 1 is green and 2 is blue.
constexpr const char* kThree = "[[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]]";

TEST(ColourTheme, PositionsAreLimitedToTheList) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(ThemeScene("UiImage", kThree)));
    t.Run(1);
    auto* theme = t.Get<ColorManager>("Panel");
    auto* image = t.Get<UiImage>("Panel");
    EXPECT_EQ(image->color, kRed) << "the first colour at start";
    struct Case { int asked; Color shown; };
    // Positions are clamped to 0..2, so 5 and 3 show blue and -4 shows red. Each expected colour
    // differs from the one before it, so a call that did nothing would fail.
    for (const Case c : {Case{5, kBlue}, Case{1, kGreen}, Case{3, kBlue}, Case{-4, kRed}, Case{2, kBlue}, Case{0, kRed}}) {
        theme->SetColor(c.asked);
        EXPECT_EQ(image->color, c.shown) << "SetColor(" << c.asked << ")";
    }
}

// SetColorTrigger flips colorStage and shows position 1 for true and 0 for false. SetColor(bool)
// shows the same two positions but leaves colorStage as it was.
TEST(ColourTheme, TheToggleKeepsItsOwnState) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(ThemeScene("SpriteRenderer", kThree)));  // a sprite in the scene counts as the image
    t.Run(1);
    auto* theme = t.Get<ColorManager>("Panel");
    auto* sprite = t.Get<SpriteRenderer>("Panel");
    theme->SetColorTrigger();
    EXPECT_EQ(sprite->color, kGreen);
    theme->SetColorTrigger();
    EXPECT_EQ(sprite->color, kRed) << "two toggles from the start: 1, then 0";

    // A bool argument selects the other overload, not the one taking a position. Green is shown
    // while colorStage stays false, so the picture and the toggle now disagree, and the next
    // toggle changes nothing visible.
    theme->SetColor(true);
    EXPECT_EQ(sprite->color, kGreen);
    EXPECT_FALSE(theme->colorStage);
    theme->SetColorTrigger();
    EXPECT_EQ(sprite->color, kGreen) << "the toggle still starts from 0, so it sets 1 again";
    theme->SetColorTrigger();
    EXPECT_EQ(sprite->color, kRed);
    theme->SetColor(false);
    EXPECT_EQ(sprite->color, kRed);
}

// The type of the argument picks the operation: the number 2 is a position, while true means the
// alternate colour at position 1. Going from blue to green shows that the two were told apart.
TEST(ColourTheme, EventsAndScriptsReachBothSetColorOperations) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Panel", "components": [{"type": "UiImage"},
            {"type": "ColorManager", "fields": {"colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]]}}]},
        {"name": "ToBlue", "active": false, "components": [{"type": "gro", "fields": {"start": [
            {"target": "Panel", "component": "ColorManager", "call": "SetColor", "arg": 2}]}}]},
        {"name": "ToAlternate", "active": false, "components": [{"type": "gro", "fields": {"start": [
            {"target": "Panel", "component": "ColorManager", "call": "SetColor", "arg": true}]}}]}]})"));
    t.Run(1);
    // The object's start event runs only once it becomes active, so activating it and running a
    // frame is what triggers the call.
    t.Find("ToBlue")->SetActive(true);
    t.Run(1);
    EXPECT_EQ(t.Get<UiImage>("Panel")->color, kBlue);
    t.Find("ToAlternate")->SetActive(true);
    t.Run(1);
    EXPECT_EQ(t.Get<UiImage>("Panel")->color, kGreen);

    SimScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("frame 0 call Panel ColorManager SetColor 0\nframe 1 call Panel ColorManager SetColor true\n",
                             "script.txt", error)) << error;
    // The colour is checked without another frame, so a scripted call has to take effect within
    // RunDue itself.
    script.RunDue(t.engine(), 0);
    EXPECT_EQ(t.Get<UiImage>("Panel")->color, kRed);
    script.RunDue(t.engine(), 1);
    EXPECT_EQ(t.Get<UiImage>("Panel")->color, kGreen);
}

// The three calls below run even when the setup is incomplete, and none of them may move
// colorStage or crash.
TEST(ColourTheme, MissingColoursOrImageAreReportedAndLeaveEverythingAlone) {
    struct Case { const char* imageType; const char* colors; const char* line; Color after; };
    // With a single colour, SetColor(2) clamps to position 0 and shows red. SetColor(true) and the
    // toggle need position 1, which does not exist, so red stays.
    const Case cases[] = {
        {"UiImage", "[]", "ColorManager. Задайте цвета.", kWhite},
        {"", kThree, "ColorManager. Image не найден.", kWhite},
        {"UiImage", "[[1, 0, 0, 1]]", nullptr, kRed},  // one colour: the toggle has no other
    };
    for (const Case& c : cases) {
        TestEngine t;
        ASSERT_TRUE(t.LoadScene(ThemeScene(c.imageType, c.colors)));
        t.Run(1);
        auto* theme = t.Get<ColorManager>("Panel");
        // Counted before the calls below, so only the report made at start is measured.
        if (c.line) {
            EXPECT_EQ(t.log().CountExact(c.line), 1u) << c.line;
        }
        theme->SetColor(2);
        theme->SetColor(true);
        theme->SetColorTrigger();
        EXPECT_FALSE(theme->colorStage);
        // The case without an image has no colour to check, so the null result is expected there.
        if (auto* image = t.Get<UiImage>("Panel")) {
            EXPECT_EQ(image->color, c.after) << c.colors;
        }
    }
}

}  // namespace
