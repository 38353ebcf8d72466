// The test player's menu choices ("choose ..." in a sim script): buttons found by what they do
// (a level by its name) or by name, pressed one after another, and the same button twice (the
// first under the gaze from the start).

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/SimScript.h"
#include "platform/ui/UiButton.h"
#include "progress/ColorManager.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Four choices from two script lines run through one queue against a small menu. The two Toggle
// choices find their button by name. The other two find theirs by its click handler, so the object
// names "Hard" and "Go" appear nowhere in the script.
TEST(MenuChoices, PressesButtonsByWhatTheyDoAndByName) {
    TestEngine t;
    t.WriteAsset("build.json", R"({"scenes": ["FirstLoad"]})");
    t.WriteAsset("scenes/FirstLoad.json", R"({"objects": []})");
    t.Restart(true);
    // `clicks` is pasted in as raw JSON, so it has to be a complete array. The doubled braces are
    // fmt's escape for literal ones. The colliders are 0.8 wide and the side buttons stand 1.5
    // from the middle one, which leaves a gap of 0.7 for the gaze to rest on nothing.
    auto button = [](const char* name, float x, float y, const char* clicks) {
        return fmt::format(R"({{"name": "{}", "layer": 11, "position": [{}, {}, 3], "components": [
                   {{"type": "BoxCollider", "fields": {{"size": [0.8, 0.4, 0.1]}}}},
                   {{"type": "UiButton", "fields": {{"onClick": {}}}}}]}})", name, x, y, clicks);
    };
    // Insane corresponds to the argument 0.3 here. "Easy" calls the same method with 1, so a match
    // on the method alone could press the wrong button.
    ASSERT_TRUE(t.LoadScene(std::string(R"({"objects": [
        {"name": "Head", "tag": "MainCamera"},
        {"name": "Menu", "components": [{"type": "Difficulty"}, {"type": "LoadScene"}]},
        {"name": "Panel", "components": [{"type": "UiImage"},
            {"type": "ColorManager", "fields": {"colors": [[1, 0, 0, 1], [0, 1, 0, 1]]}}]},)") +
        button("Toggle", 0, 0, R"([{"target": "Panel", "component": "ColorManager", "call": "SetColorTrigger"}])") + "," +
        button("Hard", -1.5, 0, R"([{"target": "Menu", "component": "Difficulty", "call": "SetDifficulty", "arg": 0.3}])") + "," +
        button("Easy", 1.5, 0, R"([{"target": "Menu", "component": "Difficulty", "call": "SetDifficulty", "arg": 1}])") + "," +
        button("Go", 0, -1.2f, R"([{"target": "Menu", "component": "LoadScene", "call": "Load", "arg": "ActionScene"}])") +
        "]}"));

    SimScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("frame 0 choose button Toggle, button Toggle\n"
                             "frame 0 choose difficulty Insane, mission ActionScene\n", "script.txt", error)) << error;
    script.Attach(t.engine());
    auto* toggle = t.Get<UiButton>("Toggle");
    // The loop ends in the frame of the second press, so the checks below see the state before the
    // later choices are carried out.
    for (int frame = 0; frame < 600 && toggle->presses() < 2; ++frame) t.Run(1);
    EXPECT_EQ(toggle->presses(), 2) << "the same button twice: the gaze leaves it in between";
    EXPECT_FALSE(t.Get<ColorManager>("Panel")->colorStage);
    EXPECT_FALSE(t->settings().HasKey("NeedScene")) << "choices go in order";
    t.Run(600);
    EXPECT_EQ(t->activeSceneName(), "FirstLoad");
    EXPECT_FALSE(script.menu().busy());
    EXPECT_FLOAT_EQ(t->settings().GetFloat("Difficulty"), 0.3f);
    EXPECT_EQ(t->settings().GetString("NeedScene"), "ActionScene");
}

// The scene has no buttons, so the first choice waits until the end and holds up the mission
// choice behind it. That one is counted in the message and is not a failure of its own.
TEST(MenuChoices, AChoiceNeverPressedFailsTheRunNamingItsLine) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Head", "tag": "MainCamera"}]})", "Menu"));
    SimScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("frame 0 expect scene Menu\nframe 2 choose button Nowhere, mission ActionScene\n", "script.txt", error))
        << error;
    script.Attach(t.engine());
    t.Run(30);
    // Finish comes after the last frame, since only the end of the run turns a waiting choice into
    // a failure.
    script.Finish(t.engine());
    ASSERT_EQ(script.failures().size(), 1u);
    EXPECT_EQ(script.failures()[0],
              "script.txt:2: choose button Nowhere: never pressed, the run ended at frame 30 in 'Menu' with no matching "
              "active button in the scene (1 more choices after it)");
}

}  // namespace
