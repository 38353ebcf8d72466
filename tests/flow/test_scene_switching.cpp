// Scene switching and timers: frame counters, the loader screen, the scene switcher's volume,
// menu operations, password and guide, the last scene, the developer key.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "flow/Dorvin_Load_Scene.h"
#include "flow/LoadScene.h"
#include "platform/render/TextMesh.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// A build list whose scene 1 is "Briefing" and scene 3 "Creator", followed by "Next",
// "FirstLoad", "UiMenu" and "UiGuide"; each scene holds one object named after it.
void WriteFlowScenes(TestEngine& t) {
    // A scene's number is its place in this list, counted from 0. The loader screen asks for 1 and
    // the developer key for 3, so a name inserted before "Creator" would change where they lead.
    t.WriteAsset("build.json",
                 R"({"scenes": ["Boot", "Briefing", "Spare", "Creator", "Next", "FirstLoad", "UiMenu", "UiGuide"]})");
    // The same names as in the list above, so that each listed scene has a file to load. The
    // doubled braces come out of fmt as single ones, which gives "Next" an object named "InNext".
    for (const char* name : {"Boot", "Briefing", "Spare", "Creator", "Next", "FirstLoad", "UiMenu", "UiGuide"})
        t.WriteAsset(fmt::format("scenes/{}.json", name), fmt::format(R"({{"objects": [{{"name": "In{}"}}]}})", name));
    // The engine was already constructed when these files were written, so it is started again
    // after them. Tests load their own scene only after this call.
    t.Restart(true);
}

// The frame (1-based) in which `done` first holds, running frames of `dt`; 0 when it never
// does within `limit` frames.
template <typename F>
int FrameWhen(TestEngine& t, float dt, int limit, F&& done) {
    // The condition is tested only after a frame has run, so 1 is the earliest frame reported and
    // 0 stays free to mean never.
    for (int frame = 1; frame <= limit; ++frame) {
        t.Run(1, dt);
        if (done()) return frame;
    }
    return 0;
}

TEST(FrameCounters, CountFramesWithLongFramesCountingSeveral) {
    struct Case {
        const char* what;
        const char* component;  // type and fields
        float dt;
        int expectedFrame;      // 0: never within 300 frames
        bool quits;             // the action is a quit request (else a load)
    };
    // TimerScene and the exit timers act once the count is below 0, the loader screen as soon as
    // it is 0 or less. With Timer 2 and frames of 1 s a TimerScene counts 1, 0, -1 and loads in
    // frame 3; with Timer 3 and frames of 1.5 s it counts 1, -1 and loads in frame 2. The default
    // count of 100 therefore gives frame 101 for the timers and frame 100 for the loader screen.
    const Case cases[] = {
        {"TimerScene, defaults: the count passes 0 in frame 100, loads in 101",
         R"("type": "TimerScene", "fields": {"SceneName": "Next"})", 1 / 60.0f, 101, false},
        {"TimerScene at 0 acts in the first frame", R"("type": "TimerScene", "fields": {"Timer": 0, "SceneName": "Next"})",
         1 / 60.0f, 1, false},
        {"frames of 1.5 s count 2: 3, 1, -1", R"("type": "TimerScene", "fields": {"Timer": 3, "SceneName": "Next"})",
         1.5f, 2, false},
        {"a frame of exactly 1 s counts 1", R"("type": "TimerScene", "fields": {"Timer": 2, "SceneName": "Next"})",
         1.0f, 3, false},
        {"the loader screen loads at 0, in frame 100", R"("type": "Dorvin_Load_Scene", "fields": {"View_Timer": "Counter"})",
         1 / 60.0f, 100, false},
        {"the loader screen at 1 acts in the first frame",
         R"("type": "Dorvin_Load_Scene", "fields": {"Timer": 1, "View_Timer": "Counter"})", 1 / 60.0f, 1, false},
        {"the loader screen skips from 1 to -1 with 1.2 s frames",
         R"("type": "Dorvin_Load_Scene", "fields": {"Timer": 3, "View_Timer": "Counter"})", 1.2f, 2, false},
        {"TimeExit, defaults: quits in frame 101", R"("type": "TimeExit")", 1 / 60.0f, 101, true},
        {"TimeExit at 0 quits in the first frame", R"("type": "TimeExit", "fields": {"Timer": 0})", 1 / 60.0f, 1, true},
        {"TimerExit, defaults: quits in frame 101", R"("type": "TimerExit")", 1 / 60.0f, 101, true},
        {"TimerExit switched off never counts", R"("type": "TimerExit", "fields": {"Timer": 0, "ON_Timer": false})",
         1 / 60.0f, 0, true},
    };
    for (const Case& c : cases) {
        // A new engine for each case keeps a quit request or a scene change from carrying over
        // into the next one.
        TestEngine t;
        WriteFlowScenes(t);
        // "Counter" is in the scene for every case, but only the loader screen refers to it,
        // through View_Timer.
        ASSERT_TRUE(t.LoadScene(fmt::format(R"({{"objects": [
            {{"name": "Counter", "components": [{{"type": "TextMesh"}}]}},
            {{"name": "Clock", "components": [{{{}}}]}}]}})", c.component))) << c.what;
        // A scene loaded without a name of its own is called "Test", so any other active name
        // means the load has happened. The limit of 300 frames lies well past the latest expected
        // frame, 101.
        const int frame = FrameWhen(t, c.dt, 300, [&] {
            return c.quits ? t->app.quitRequested() : t->activeSceneName() != "Test";
        });
        EXPECT_EQ(frame, c.expectedFrame) << c.what;
        if (c.expectedFrame && !c.quits) {
            // The loader cases give no SceneName and must end in scene number 1, "Briefing"; the
            // TimerScene cases must end in the scene they name.
            const bool loader = std::string(c.component).find("Dorvin") != std::string::npos;
            EXPECT_EQ(t->activeSceneName(), loader ? "Briefing" : "Next") << c.what;
        }
    }
}

TEST(FrameCounters, AnExpiredCountAsksAgainEveryFrame) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Exit", "components": [{"type": "TimeExit", "fields": {"Timer": 1}}]},
        {"name": "Switch", "components": [{"type": "TimerScene", "fields": {"Timer": 1, "SceneName": "Nowhere"}}]}]})"));
    // From 1 the count is 0 after the first frame and -1 after the second, so four of these five
    // frames act.
    t.Run(5);
    // Frames 2 to 5 each ask to quit and log it, after the request; frames 2 to 5 each ask for the scene.
    EXPECT_EQ(t.log().CountExact("Quit"), 4u);
    // The name has to be one that cannot be loaded: a successful load would replace the scene, and
    // with it the counter that is to ask again.
    EXPECT_EQ(t.log().CountExact("Scene 'Nowhere' is not in the build list nor in a loaded bundle"), 4u);
    EXPECT_TRUE(t->app.quitRequested());
}

TEST(LoaderScreen, ShowsTheLabelAndTheCountThenAsksForSceneOne) {
    struct Case { const char* sceneName; const char* label; };
    for (const Case c : {Case{"", "ActionScene"}, Case{"ActionScene4", "ActionScene4"}}) {
        TestEngine t;  // an empty build list: the request for scene 1 fails and the screen stays
        ASSERT_TRUE(t.LoadScene(fmt::format(R"({{"objects": [
            {{"name": "Counter", "components": [{{"type": "TextMesh"}}]}},
            {{"name": "Loader", "components": [{{"type": "Dorvin_Load_Scene",
               "fields": {{"SceneName": "{}", "View_Timer": "Counter"}}}}]}}]}})", c.sceneName)));
        // The pointer can be kept through all the frames below because the failing request leaves
        // this scene in place.
        auto* text = t.Get<TextMesh>("Counter");
        t.Run(1);
        EXPECT_EQ(text->text, std::string(c.label) + "  ...  99");
        // With the frame above this makes 99 frames, so the count stands at 1, the last value at
        // which nothing may be requested yet.
        t.Run(98);
        EXPECT_EQ(t.log().CountExact("Scene number 1 is not in the build list (it has 0 scenes)"), 0u);
        t.Run(1);
        EXPECT_EQ(text->text, std::string(c.label) + "  ...  0");
        EXPECT_EQ(t.log().CountExact("Scene number 1 is not in the build list (it has 0 scenes)"), 1u);
        t.Run(1);
        EXPECT_EQ(text->text, std::string(c.label) + "  ...  -1") << "later frames go on counting and asking";
        EXPECT_EQ(t.log().CountExact("Scene number 1 is not in the build list (it has 0 scenes)"), 2u);
    }
}

TEST(LoaderScreen, WithoutItsTextItNeverLoads) {
    TestEngine t;
    WriteFlowScenes(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Loader", "components": [
        {"type": "Dorvin_Load_Scene", "fields": {"Timer": 1}}]}]})"));
    // With a text, Timer 1 loads in the first frame, so three frames are enough to show that the
    // load is held back.
    t.Run(3);
    EXPECT_EQ(t->activeSceneName(), "Test") << "the missing text stops the frame's steps before the load";
    EXPECT_TRUE(t.log().Contains("View_Timer"));
}

// A scene with a LoadScene on object "Switch" (`fields`) and a trigger volume around the origin.
std::string SwitchScene(const std::string& fields, const std::string& extra = "") {
    // `fields` is a whole JSON object with its braces. `extra` is pasted straight after the
    // "Switch" object, so unless it is empty it must begin with a comma.
    return fmt::format(R"({{"objects": [
        {{"name": "Switch", "components": [
           {{"type": "BoxCollider", "fields": {{"isTrigger": true, "size": [2, 2, 2]}}}},
           {{"type": "LoadScene", "fields": {}}}]}}{}]}})", fields, extra);
}

TEST(SceneSwitcher, OnlyThePlayerStayingInTheVolumeIsSentOn) {
    struct Case { const char* tag; bool sent; };
    // The last case differs from the first only in its capital letter: the tag is compared with
    // case.
    for (const Case c : {Case{"Player", true}, Case{"goal", false}, Case{"player", false}}) {
        TestEngine t;
        WriteFlowScenes(t);
        // The sphere reaches from 0.2 to 0.8 along Z and the volume from -1 to 1, so the body is
        // inside from the start and only its tag decides.
        ASSERT_TRUE(t.LoadScene(SwitchScene(R"({"NameScene": "Next"})",
            fmt::format(R"(, {{"name": "Body", "tag": "{}", "position": [0, 0, 0.5],
                 "components": [{{"type": "SphereCollider", "fields": {{"radius": 0.3}}}}]}})", c.tag))));
        t.Run(5, 0.02f);
        EXPECT_EQ(t->activeSceneName(), c.sent ? "Next" : "Test") << c.tag;
    }
}

TEST(SceneSwitcher, MenuOperations) {
    TestEngine t;
    WriteFlowScenes(t);
    ASSERT_TRUE(t.LoadScene(SwitchScene("{}")));
    auto* s = t.Get<LoadScene>("Switch");

    // The choice is stored at once, even if the loader scene is never reached.
    s->Load("ActionScene3");
    EXPECT_EQ(t->settings().GetString("NeedScene"), "ActionScene3");
    t->LoadScene("Test");  // a later request in the frame replaces the loader's
    t.Run(1);
    EXPECT_EQ(t->activeSceneName(), "Test");
    EXPECT_EQ(t->settings().GetString("NeedScene"), "ActionScene3");

    // The switcher is looked up again because `s` was taken before the scene change. "ActionScene"
    // is not in this build list, yet the switch succeeds: Load asks for "FirstLoad" and only
    // stores the mission's name.
    t.Get<LoadScene>("Switch")->Load("ActionScene");
    t.Run(1);
    EXPECT_EQ(t->activeSceneName(), "FirstLoad");

    // "FirstLoad" holds no switcher, so the test scene is loaded again. LoadScene_ then goes
    // straight to the named scene, without the loader screen.
    ASSERT_TRUE(t.LoadScene(SwitchScene("{}")));
    t.Get<LoadScene>("Switch")->LoadScene_("Next");
    t.Run(1);
    EXPECT_EQ(t->activeSceneName(), "Next");
}

TEST(SceneSwitcher, PasswordMatchesExactlyAndComesFromTheStoredSettings) {
    struct Case {
        const char* what;
        const char* typed;       // the text on the object tagged "goal_I"; null: no such object
        const char* stored;      // "MenuPassword"; null: not stored
        const char* textType;    // TextMesh or UiText, or "" for an object without a text
        bool opens;
    };
    const Case cases[] = {
        {"the game's own password", kDefaultMenuPassword, nullptr, "UiText", true},
        {"a 3D text counts as well", kDefaultMenuPassword, nullptr, "TextMesh", true},
        {"a trailing blank", "dorvin ", nullptr, "UiText", false},
        {"another case", "Dorvin", nullptr, "UiText", false},
        {"a stored password", "s3cret!", "s3cret!", "UiText", true},
        {"a stored password replaces the game's own", kDefaultMenuPassword, "s3cret!", "UiText", false},
        {"nothing typed", "", nullptr, "UiText", false},
        {"no password field", nullptr, nullptr, "UiText", false},
        {"a field without a text", kDefaultMenuPassword, nullptr, "", false},
    };
    for (const Case& c : cases) {
        TestEngine t;
        WriteFlowScenes(t);
        // Stored before the scene is loaded, so the value is in place whenever the switcher reads
        // it.
        if (c.stored) t->settings().SetString("MenuPassword", c.stored);
        std::string field;
        if (c.typed) {
            // An empty textType leaves the component list empty: the tagged object exists but has
            // no text to read. A null `typed` leaves out the object itself.
            const std::string text = *c.textType
                ? fmt::format(R"({{"type": "{}", "fields": {{"text": "{}"}}}})", c.textType, c.typed) : "";
            field = fmt::format(R"(, {{"name": "Field", "tag": "goal_I", "components": [{}]}})", text);
        }
        ASSERT_TRUE(t.LoadScene(SwitchScene("{}", field))) << c.what;
        t.Get<LoadScene>("Switch")->LoadScenePassword();
        t.Run(1);
        EXPECT_EQ(t->activeSceneName(), c.opens ? "UiMenu" : "Test") << c.what;
    }
}

TEST(SceneSwitcher, TheGuideIsOfferedOncePerInstallation) {
    TestEngine t(1, false);  // settings in a file of the data folder
    WriteFlowScenes(t);
    t.Restart(false);
    const std::string menu = SwitchScene(R"({"redirectToGuide": true})");
    ASSERT_TRUE(t.LoadScene(menu, "Menu"));
    t.Run(1);
    EXPECT_EQ(t->activeSceneName(), "UiGuide");
    EXPECT_EQ(t->settings().GetInt("FirstStart"), 1);

    t.Restart(false);  // the game is started again on the same data folder
    ASSERT_TRUE(t.LoadScene(menu, "Menu"));
    // One frame was enough for the redirect on the first start, so after two frames a second offer
    // would have shown.
    t.Run(2);
    EXPECT_EQ(t->activeSceneName(), "Menu");

    // A separate engine, so that the stored FirstStart of the one above cannot be the reason why
    // no guide appears.
    TestEngine plain;
    WriteFlowScenes(plain);
    ASSERT_TRUE(plain.LoadScene(SwitchScene("{}"), "Menu"));
    plain.Run(2);
    EXPECT_EQ(plain->activeSceneName(), "Menu") << "without redirectToGuide the guide is never offered";
    EXPECT_FALSE(plain->settings().HasKey("FirstStart"));
}

TEST(SceneFlow, LastSceneDeveloperKeyAndPlainLoad) {
    TestEngine t;
    WriteFlowScenes(t);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Memory", "components": [{"type": "MemoryScene"}]},
        {"name": "Keys", "components": [{"type": "Cast_creator"}, {"type": "UiController"}]}]})", "ActionScene2"));
    t.Run(1);
    EXPECT_EQ(t->settings().GetString("LastScene"), "ActionScene2");

    // Pressing M, or releasing another key, does nothing; releasing M opens scene 3.
    t->inputHandlers.push_back([](Engine& e) {
        if (e.time.frameCount == 2) e.input.Press("M");
        if (e.time.frameCount == 3) e.input.Release("N");
        if (e.time.frameCount == 4) e.input.Release("M");
    });
    // The run is split here so that the press of M and the release of N are judged on their own,
    // before the effect of releasing M shows in the next frame.
    t.Run(3);
    EXPECT_EQ(t->activeSceneName(), "ActionScene2");
    EXPECT_FALSE(t.log().Contains("Load Creator"));
    t.Run(1);
    EXPECT_EQ(t->activeSceneName(), "Creator");
    EXPECT_EQ(t.log().CountExact("Load Creator"), 1u);
}

}  // namespace
