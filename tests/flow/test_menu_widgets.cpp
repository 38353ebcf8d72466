// Gaze buttons and the small menu widgets: the 41-frame gaze button with its stored scenes and
// the reticle's ring, the page switcher's ends, the page of the chosen scene, the link opener,
// the stereo switch, start-up events, the door opening and the floating decoration.

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "flow/ChosenScenePage.h"
#include "flow/FlyDemo.h"
#include "flow/UiSlider.h"
#include "flow/VrButton.h"
#include "flow/WebCore.h"
#include "platform/animation/Animator.h"
#include "platform/view/GazeReticle.h"
#include "platform/view/HeadMountedView.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// A gaze button at the origin (a trigger volume on layer 11 with a label and sparks) with the
// VrButton `fields`, the gaze marker (tagged `markerTag`) waiting 10 m away, and the head
// camera with its reticle.
std::string ButtonScene(const std::string& fields, const std::string& markerTag = "VR_goal") {
    // `fields` goes in as a complete JSON object. The button's volume reaches 0.3 to either side
    // of z = 0, so the marker with its radius of 0.05 is well outside it at z = -10. The sparks
    // play on awake, which lets a test see that the button itself stops them.
    return fmt::format(R"({{"objects": [
        {{"name": "Head", "tag": "MainCamera", "position": [0, 0, -3], "components": [{{"type": "GazeReticle"}}]}},
        {{"name": "Marker", "tag": "{}", "position": [0, 0, -10],
          "components": [{{"type": "SphereCollider", "fields": {{"isTrigger": true, "radius": 0.05}}}}]}},
        {{"name": "Button", "layer": 11, "components": [
            {{"type": "BoxCollider", "fields": {{"isTrigger": true, "size": [1, 0.5, 0.6]}}}},
            {{"type": "VrButton", "fields": {}}}],
          "children": [
            {{"name": "Label", "components": [{{"type": "TextMesh", "fields": {{"text": "Start"}}}}]}},
            {{"name": "Sparks", "components": [{{"type": "ParticleSystem", "fields": {{"playOnAwake": true, "looping": true}}}}]}}]}}]}})",
                       markerTag, fields);
}

// The usual button: loads `scene`, with its label and sparks.
std::string ButtonFields(const std::string& scene, const std::string& more = "") {
    // `more` is appended directly after the last field, so it must be empty or begin with a comma,
    // as in `, "ExitApp": true`.
    return fmt::format(R"({{"NameScene": "{}", "Text": "Button/Label", "ps": "Button/Sparks"{}}})", scene, more);
}

// Holds an engine with three empty scenes that a button can really load. A test calls Load, moves
// the marker and then runs frames. Moving the marker has no effect on the button until the next
// Frames call.
class GazeButtonTest : public ::testing::Test {
protected:
    GazeButtonTest() {
        t.WriteAsset("build.json", R"({"scenes": ["Next", "Back", "Chosen"]})");
        for (const char* name : {"Next", "Back", "Chosen"})
            t.WriteAsset(fmt::format("scenes/{}.json", name), R"({"objects": []})");
        t.Restart(true);
    }
    // One frame of 0.02 s runs exactly one physics step, so the marker's entry is reported in
    // the frame after it is moved in, before that frame's count.
    void Frames(int n) { t.Run(n, 0.02f); }
    void MarkerIn() { t.Find("Marker")->SetPosition(Vec3(0, 0, 0)); }
    void MarkerOut() { t.Find("Marker")->SetPosition(Vec3(0, 0, -10)); }
    // The one frame lets the components start before the marker moves. `button` points into the
    // scene just loaded, so after a Restart it must be fetched again through this method.
    void Load(const std::string& fields, const std::string& markerTag = "VR_goal") {
        ASSERT_TRUE(t.LoadScene(ButtonScene(fields, markerTag)));
        Frames(1);
        button = t.Get<VrButton>("Button");
    }
    // Counts load attempts by the line logged for a scene that cannot be loaded. It therefore
    // works for a name like "Nowhere" but stays 0 for the scenes in the build list.
    size_t Requests(const char* scene) {
        return t.log().CountExact(fmt::format("Scene '{}' is not in the build list nor in a loaded bundle", scene));
    }

    TestEngine t;
    VrButton* button = nullptr;
};

// Timer counts down from 40, one per frame. After 20 frames the ring shows 20/41, after 40 frames
// Timer is 0 and the ring shows 40/41, and the next frame fires and puts Timer back to 40.
TEST_F(GazeButtonTest, FiresInThe41stFrameOfGazeAndAgainWhileTheGazeStays) {
    Load(ButtonFields("Nowhere"));  // a scene that cannot load, so the button stays to be seen
    EXPECT_FALSE(t.Get<ParticleSystem>("Button/Sparks")->isPlaying()) << "stopped at start";
    MarkerIn();
    Frames(20);
    auto* reticle = t.Get<GazeReticle>("Head");
    EXPECT_FLOAT_EQ(reticle->progress(), 20.0f / 41) << "the reticle's ring fills with the count";
    Frames(20);
    EXPECT_TRUE(button->ON_Timer);
    EXPECT_TRUE(t.Get<ParticleSystem>("Button/Sparks")->isPlaying());
    EXPECT_EQ(button->Timer, 0);
    EXPECT_FLOAT_EQ(reticle->progress(), 40.0f / 41);
    EXPECT_EQ(Requests("Nowhere"), 0u);
    EXPECT_EQ(t.Get<TextMesh>("Button/Label")->text, "Start");
    Frames(1);
    EXPECT_EQ(Requests("Nowhere"), 1u) << "fires in the 41st frame";
    EXPECT_EQ(t.Get<TextMesh>("Button/Label")->text, "Loading");
    EXPECT_EQ(button->Timer, 40);
    EXPECT_TRUE(button->ON_Timer) << "stays focused after firing";
    // Timer stands at 40 again after firing, so 40 frames bring it to 0 and the 41st fires once
    // more, without the gaze having left.
    Frames(41);
    EXPECT_EQ(Requests("Nowhere"), 2u) << "fires again 41 frames later";
}

TEST_F(GazeButtonTest, LeavingInThe41stFrameDoesNotFireAndTheNextEntryCountsAgain) {
    Load(ButtonFields("Next"));
    MarkerIn();
    Frames(40);
    MarkerOut();
    // The exit is reported before this frame's count. Timer is already 0 here, so counting first
    // would load the scene.
    Frames(1);
    EXPECT_EQ(t->activeSceneName(), "Test");
    EXPECT_FALSE(button->ON_Timer);
    EXPECT_EQ(button->Timer, 40);
    EXPECT_FALSE(t.Get<ParticleSystem>("Button/Sparks")->isPlaying());
    // Leaving put Timer back to 40, so nothing of the first gaze is kept: another 40 frames are
    // still one too few.
    MarkerIn();
    Frames(40);
    EXPECT_EQ(t->activeSceneName(), "Test");
    Frames(1);
    EXPECT_EQ(t->activeSceneName(), "Next");
}

// The marker is the same trigger in the same place and differs only in its tag. 60 frames are well
// beyond the 41 that would fire the button.
TEST_F(GazeButtonTest, OnlyTheGazeMarkerCounts) {
    Load(ButtonFields("Next"), "Player");
    MarkerIn();
    Frames(60);
    EXPECT_FALSE(button->ON_Timer);
    EXPECT_EQ(t->activeSceneName(), "Test");
}

// A stored scene is used only if both its flag and its key are set, otherwise the button's own
// scene "Next" loads. NeedScene takes precedence over LastScene when both apply.
TEST_F(GazeButtonTest, StoredScenesReplaceTheButtonsOwn) {
    struct Case {
        const char* what;
        bool backScene, needScene, lastStored, needStored;
        const char* loads;
    };
    const Case cases[] = {
        {"back button on a fresh installation", true, false, false, false, "Next"},
        {"back button after a mission", true, false, true, true, "Back"},
        {"continue button without a choice", false, true, true, false, "Next"},
        {"continue button", false, true, false, true, "Chosen"},
        {"both flags and both keys: the choice wins", true, true, true, true, "Chosen"},
        {"no flags: stored scenes are ignored", false, false, true, true, "Next"},
    };
    for (const Case& c : cases) {
        // The restart must drop the settings of the case before. The second case stores NeedScene,
        // and if that survived, the third would load "Chosen" instead of "Next". The scene files
        // written by the fixture stay in place.
        t.Restart(true);
        if (c.lastStored) t->settings().SetString("LastScene", "Back");
        if (c.needStored) t->settings().SetString("NeedScene", "Chosen");
        // fmt prints a bool as true or false, which is valid JSON as it stands.
        Load(ButtonFields("Next", fmt::format(R"(, "backScene": {}, "needScene": {})", c.backScene, c.needScene)));
        MarkerIn();
        Frames(41);
        EXPECT_EQ(t->activeSceneName(), c.loads) << c.what;
    }
}

// LastScene is stored and backScene is set, so without ExitApp this button would load "Back".
// Quitting has to be decided before the stored scenes are looked at and before the label changes.
TEST_F(GazeButtonTest, AQuitButtonOnlyQuits) {
    t->settings().SetString("LastScene", "Back");
    Load(ButtonFields("Next", R"(, "ExitApp": true, "backScene": true)"));
    MarkerIn();
    Frames(41);
    EXPECT_TRUE(t->app.quitRequested());
    // A requested load may still be waiting while the old scene is active, so the active scene's
    // name alone would not prove that nothing was requested.
    EXPECT_FALSE(t->sceneLoadPending());
    EXPECT_EQ(t->activeSceneName(), "Test");
    EXPECT_EQ(t.Get<TextMesh>("Button/Label")->text, "Start");
    EXPECT_EQ(button->NameScene, "Next") << "the stored scene was never read";
}

// The step is taken first and the result is then limited to 0..2. From 7, Previous gives 6 and so
// page 2, where limiting first would give page 1. From -3, Next gives -2 and so page 0.
TEST(PageSwitcher, StopsAtBothEnds) {
    struct Case { int index; bool next; int shown; };
    const Case cases[] = {
        {2, true, 2},   // Next on the last page shows it again
        {0, true, 1},
        {1, false, 0},
        {0, false, 0},  // Previous on the first page stays there
        {7, false, 2},  // an index beyond the pages counts as the last page
        {-3, true, 0},
    };
    for (const Case& c : cases) {
        TestEngine t;
        // Page0 starts active whatever the index is, so the call must also hide a page that the
        // index does not name. From index 2, for example, Next has to switch Page0 off.
        ASSERT_TRUE(t.LoadScene(fmt::format(R"({{"objects": [
            {{"name": "Page0"}}, {{"name": "Page1", "active": false}}, {{"name": "Page2", "active": false}},
            {{"name": "Pages", "components": [{{"type": "UiSlider",
               "fields": {{"index": {}, "sliderTabs": ["Page0", "Page1", "Page2"]}}}}]}}]}})", c.index)));
        auto* slider = t.Get<UiSlider>("Pages");
        // No frame runs between the call and the checks, so the pages must change within the call
        // itself.
        c.next ? slider->Next() : slider->Previous();
        EXPECT_EQ(slider->index, c.shown) << "from " << c.index << (c.next ? " Next" : " Previous");
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(t.Find(fmt::format("Page{}", page))->activeSelf(), page == c.shown) << "page " << page;
    }

    // With no pages the last index would be -1, so limiting the index as above must not be applied
    // to an empty list.
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Pages", "components": [{"type": "UiSlider"}]}]})"));
    auto* empty = t.Get<UiSlider>("Pages");
    empty->Next();
    empty->Previous();
    EXPECT_EQ(empty->index, 0) << "without pages nothing changes";
}

// An empty `shown` matches none of the three names, so all of them are expected to be hidden in
// that case.
TEST(ChosenScenePage, ShowsThePageNamedAfterTheChosenSceneElseTheOtherPage) {
    // Pages ActionScene and ActionScene2, the other page Other (or none); Spare is not its page.
    struct Case { const char* what; const char* stored; bool otherwise; const char* shown; };
    const Case cases[] = {
        {"the chosen scene's page", "ActionScene2", true, "ActionScene2"},
        {"a scene without a page", "ActionScene5", true, "Other"},
        {"nothing chosen yet", nullptr, true, "Other"},
        {"no other page: none of its pages shows", "ActionScene5", false, ""},
        {"names are compared exactly", "actionscene2", true, "Other"},
    };
    for (const Case& c : cases) {
        TestEngine t;
        // The choice is stored before the scene loads, so that it is there when the component
        // starts. For nullptr the key is left out altogether, which is not the same as storing an
        // empty name.
        if (c.stored) t->settings().SetString("NeedScene", c.stored);
        // The null entry in `pages` stands for an empty slot, which must be skipped without
        // disturbing the pages around it.
        ASSERT_TRUE(t.LoadScene(fmt::format(R"({{"objects": [
            {{"name": "Pages", "components": [{{"type": "ChosenScenePage",
               "fields": {{"pages": ["Pages/ActionScene", "Pages/ActionScene2", null], "otherwise": {}}}}}],
             "children": [{{"name": "ActionScene"}}, {{"name": "ActionScene2"}}, {{"name": "Other", "active": false}},
                          {{"name": "Spare"}}]}}]}})",
                                            c.otherwise ? R"("Pages/Other")" : "null")));
        t.Run(1);
        for (const std::string page : {"ActionScene", "ActionScene2", "Other"})
            EXPECT_EQ(t.Find("Pages/" + page)->activeSelf(), page == c.shown) << c.what << ": " << page;
        EXPECT_TRUE(t.Find("Pages/Spare")->activeSelf()) << c.what << ": not its page, left as it was";
    }
}

TEST(LinkOpener, OpensOnlyWebAddresses) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Links", "components": [{"type": "WebCore"}]}]})"));
    auto* web = t.Get<WebCore>("Links");
    for (const char* link : {"https://example.org/vrshooter?a=1&b=2", "http://example.org", "file:///etc/passwd",
                             "javascript:alert(1)", "https://example.org\n--help", "xdg-open https://x", ""})
        web->OpenLink(link);
    EXPECT_EQ(t->app.openedUrls(), (std::vector<std::string>{"https://example.org/vrshooter?a=1&b=2", "http://example.org"}));
    EXPECT_EQ(t.log().CountExact("OpenURL: not a web address, not opened: file:///etc/passwd"), 1u);
}

// Two component types are expected to behave alike. The log line spells the value True or False
// with a capital, unlike the lower-case JSON field.
TEST(StereoSwitch, SetsTheViewAndLogsIt) {
    struct Case { const char* type; bool enabled; const char* line; };
    for (const Case c : {Case{"VrMode", false, "VR состояние: False"}, Case{"VrMode", true, "VR состояние: True"},
                         Case{"VRDorvin", true, "VR состояние: True"}, Case{"VRDorvin", false, "VR состояние: False"}}) {
        TestEngine t;
        // The view is first set to the opposite value, so the check cannot pass merely because the
        // default happened to fit.
        Viewer(t.engine()).SetStereo(!c.enabled);
        ASSERT_TRUE(t.LoadScene(fmt::format(R"({{"objects": [{{"name": "View", "components": [
            {{"type": "{}", "fields": {{"VREnabled": {}}}}}]}}]}})", c.type, c.enabled)));
        t.Run(1);
        EXPECT_EQ(Viewer(t.engine()).gameStereo(), c.enabled) << c.type;
        EXPECT_EQ(t.log().CountExact(c.line), 1u) << c.type;
    }
}

// The door's Animator starts disabled with "Closed" as its default state, so both being enabled
// and being in "Open" must come from RestartAnimator. The Wall has that component but no Animator,
// and this must pass without a log line naming it.
TEST(SceneStart, StartEventAndDoorOpening) {
    TestEngine t;
    t.WriteAsset("animators/door.json", R"({"defaultState": "Closed", "states": {
        "Closed": {"tracks": [{"path": "", "position": [[0, 0, 0, 0]]}]},
        "Open": {"tracks": [{"path": "", "position": [[0, 0, 0, 0], [1, 0, 3, 0]]}]}}})");
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Sign", "active": false},
        {"name": "Starter", "components": [{"type": "gro", "fields": {"start": [{"target": "Sign", "activate": true}]}}]},
        {"name": "Door", "components": [{"type": "Animator", "enabled": false, "fields": {"controller": "animators/door.json"}},
                                        {"type": "RestartAnimator"}]},
        {"name": "Wall", "components": [{"type": "RestartAnimator"}]}]})"));
    t.Run(1);
    EXPECT_TRUE(t.Find("Sign")->activeSelf());
    auto* door = t.Get<Animator>("Door");
    EXPECT_TRUE(door->enabled());
    EXPECT_EQ(door->currentState(), "Open");
    // The "Open" track rises from y = 0 to y = 3 in one second. At 1.5 s the door must rest at the
    // last key; a track that looped would have it halfway up.
    t.RunSeconds(1.5);
    EXPECT_NEAR(t.Find("Door")->position().y, 3, 1e-3);
    for (const std::string& line : t.log().Captured()) EXPECT_EQ(line.find("Wall"), std::string::npos) << line;
}

// The expected values fit z = Height * cos(time / Speed), so a larger Speed swings more slowly.
// The swing sets the whole local position: x and y become 0 although the object was placed at (4,
// 2, 1).
TEST(FloatingDecoration, SwingsAlongLocalZWithAPeriodOfTwoPiTimesSpeed) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Drone", "position": [4, 2, 1],
        "components": [{"type": "FlyDemo", "fields": {"Speed": 2, "Height": 0.5}}]}]})"));
    auto* fly = t.Get<FlyDemo>("Drone");
    GameObject* drone = t.Find("Drone");
    const float dt = 0.01f;
    t.Run(1, dt);
    EXPECT_EQ(drone->localPosition().x, 0);
    EXPECT_EQ(drone->localPosition().y, 0);
    EXPECT_NEAR(drone->localPosition().z, 0.5f, 1e-3) << "starts near +Height";
    const double period = 2 * M_PI * 2;  // about 12.57 s
    // The first frame has already used some of the time, so it is subtracted to land on the half
    // period, about 6.28 s. Steps of 0.01 s can miss that moment slightly, but the position hardly
    // changes at a turning point, so a tolerance of 1e-3 is enough. The time itself is allowed two
    // steps below.
    t.RunSeconds(period / 2 - fly->time, dt);
    EXPECT_NEAR(drone->localPosition().z, -0.5f, 1e-3) << "half a swing: -Height";
    t.RunSeconds(period / 2, dt);
    EXPECT_NEAR(fly->time, period, 0.02);
    EXPECT_NEAR(drone->localPosition().z, 0.5f, 1e-3) << "a whole swing: back at +Height";
}

// Dividing the time by a Speed of 0 would give no usable angle, so this case must yield exactly
// Height. The comparison is therefore exact, without a tolerance.
TEST(FloatingDecoration, SpeedZeroHoldsStillAtHeight) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Drone",
        "components": [{"type": "FlyDemo", "fields": {"Speed": 0, "Height": 0.5}}]}]})"));
    t.Run(30);
    EXPECT_EQ(t.Find("Drone")->localPosition(), Vec3(0, 0, 0.5f));
}

}  // namespace
