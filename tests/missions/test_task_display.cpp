// The mission briefing: pictures one after another on a frame count, then the helicopter.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "missions/TaskDisplay.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/MeshRenderer.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Plays a briefing scene frame by frame and checks which picture is on the display, on which frame
// it changes, and what is switched on at the end. Each case adds its own fields to one shared
// scene text and gives the frame length. The test body notes every change of material path with
// its frame, then compares both lists with the case. A separate test holds the timer off and
// expects no progress.
struct BriefingCase {
    const char* name;
    // Pasted into the component's JSON after its last field, so text that isn't empty must start
    // with a comma.
    std::string fields;
    float dt;
    std::vector<int> pictures;  // the picture number shown after each change, in order
    int firstFrame;             // the frame the first picture came in
    int frameStep;              // frames between changes
    bool finishes;
};

class TaskDisplayTest : public ::testing::TestWithParam<BriefingCase> {};

TEST_P(TaskDisplayTest, ShowsEachPictureForSetTimerPlusOneFramesThenStartsTheHelicopter) {
    const BriefingCase& c = GetParam();
    TestEngine t;
    std::string pictures;
    for (int i = 1; i <= 11; ++i) {
        // The material must exist under the same path that the field on the next line names.
        t.WriteAsset(fmt::format("materials/w{}.json", i), "{}");
        pictures += fmt::format(R"(, "w{}": "materials/w{}.json")", i, i);
    }
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Display", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Quad"}}]},
        {"name": "Verto", "components": [{"type": "Animator", "enabled": false}]},
        {"name": "Camera", "components": [{"type": "AudioSource", "enabled": false}]},
        {"name": "Briefing", "components": [{"type": "TaskDisplay", "fields": {"Disp_l": "Display",
          "AnimatorVerto": "Verto", "SoundCamera": "Camera")" + pictures + c.fields + "}}]}]}"));
    auto* briefing = t.Get<TaskDisplay>("Briefing");
    auto* display = t.Get<MeshRenderer>("Display");
    std::vector<int> shown, frames;
    std::string last;
    for (int frame = 1; frame <= 4000 && briefing->enabled(); ++frame) {
        t.Run(1, c.dt);
        // The last change leaves w11 on the display, so the path alone would miss it; the trigger
        // at 12 with the component off marks it, which is why 11 ends each list twice.
        if (display->sharedMaterial.path != last || (briefing->ImageTrigger == 12 && !briefing->enabled())) {
            last = display->sharedMaterial.path;
            // "materials/w" is 11 characters, so "materials/w10.json" leaves "10.json", and stoi
            // stops at the dot with 10.
            shown.push_back(std::stoi(last.substr(11)));
            frames.push_back(frame);
        }
    }
    EXPECT_EQ(shown, c.pictures);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), c.firstFrame);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], c.frameStep) << "change " << i;
    EXPECT_EQ(!briefing->enabled(), c.finishes);
    // The scene loads the animator and the audio source disabled, so finding them enabled shows
    // that the briefing did it.
    EXPECT_EQ(t.Get<Animator>("Verto")->enabled(), c.finishes);
    EXPECT_EQ(t.Get<AudioSource>("Camera")->enabled(), c.finishes);
}

const std::vector<int> kAll{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11};

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskDisplayTest,
    ::testing::Values(BriefingCase{"Defaults", "", 1.0f / 60, kAll, 11, 11, true},
                      BriefingCase{"SetTimer299", R"(, "SetTimer": 299)", 1.0f / 60, kAll, 11, 300, true},
                      BriefingCase{"StartsAt10", R"(, "ImageTrigger": 10)", 1.0f / 60, {11, 11}, 11, 11, true},
                      BriefingCase{"LongFramesCountTwice", "", 1.5f, kAll, 6, 6, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TaskDisplay, NothingRunsWhileItsTimerIsOff) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Display", "components": [{"type": "MeshRenderer"}]},
        {"name": "Verto", "components": [{"type": "Animator", "enabled": false}]},
        {"name": "Briefing", "components": [{"type": "TaskDisplay", "fields": {"Disp_l": "Display", "AnimatorVerto": "Verto",
          "ON_Timer": false}}]}]})"));
    // Far more frames than the 132 (12 changes of 11) in which the default case finishes.
    t.Run(500);
    EXPECT_EQ(t.Get<TaskDisplay>("Briefing")->ImageTrigger, 0);
    EXPECT_FALSE(t.Get<Animator>("Verto")->enabled());
}

}  // namespace
