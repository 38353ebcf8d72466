// What may happen inside a hook: an object or component marked for destruction is dead for the
// game at once (no further hook, invoke, routine or trigger report, no query finds it) and goes
// at the end of the frame with OnDestroy once; a load asked for at once from a hook waits for the
// end of the frame.

#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/TestComponents.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// One scene and the single frame examined in it. `Case` below loads the objects, runs a quiet
// frame, calls `before`, runs the frame of `dt` seconds and calls `check`, which therefore sees
// the state after the end of that frame.
struct MidFrameCase {
    const char* name;
    // Bare list elements, separated by commas; the test puts the surrounding JSON around them.
    const char* objects;                       // the scene's objects
    std::function<void(TestEngine&)> before;   // after one quiet frame, before the frame that matters
                                               // (the log is cleared after it)
    float dt;                                  // that frame's time (0.06 s: three physics steps)
    std::function<void(TestEngine&)> check;    // after it
};

// Counts entries equal to the whole line, so "X.Ping" is not found inside a longer one.
size_t Count(TestEngine& t, const std::string& line) { return t.log().CountExact(line); }

// The quiet frame is number 0, so a Doer with atFrame 1 acts in the examined frame. In the first
// case the invoke with no delay falls due in that same frame, after Y has marked X.
const MidFrameCase kCases[] = {
    {"DueInvokeOfAnObjectDestroyedEarlierInTheFrame",
     R"({"name": "X", "components": [{"type": "Recorder"}]},
        {"name": "Y", "components": [{"type": "Doer", "fields": {"target": "X", "action": "destroy", "atFrame": 1}}]})",
     [](TestEngine& t) { t.Get<Recorder>("X")->Invoke("Ping", 0); }, 1.0f / 60,
     [](TestEngine& t) { EXPECT_EQ(Count(t, "X.Ping"), 0u); }},

    {"RoutineOfAnObjectDestroyedEarlierInTheFrame",
     R"({"name": "X", "components": [{"type": "Recorder"}]},
        {"name": "Y", "components": [{"type": "Doer", "fields": {"target": "X", "action": "destroy", "atFrame": 1}}]})",
     [](TestEngine& t) { t.Get<Recorder>("X")->StartRoutine(t.Get<Recorder>("X")->Steps()); }, 1.0f / 60,
     [](TestEngine& t) { EXPECT_EQ(Count(t, "X.RoutineNextFrame"), 0u); }},

    {"RaysAndOverlapsPassAMarkedObject",
     R"({"name": "Box", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}]},
        {"name": "Y", "components": [{"type": "Doer", "fields": {"target": "Box", "action": "destroyThenLook", "atFrame": 1}}]})",
     nullptr, 1.0f / 60,
     [](TestEngine& t) {
         // The box stays in the scene until the end of the frame, so these lines show that the
         // queries themselves pass over a marked object: the same ray hits before the mark and
         // misses after it.
         EXPECT_EQ(Count(t, "ray before: Box"), 1u);
         EXPECT_EQ(Count(t, "ray after: nothing"), 1u);
         EXPECT_EQ(Count(t, "overlap: 0"), 1u);
     }},

    {"NoTriggerStayWithAMarkedObjectAndOneLeaveWhenItGoes",
     R"({"name": "Volume", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2]}},
                                          {"type": "Recorder"}]},
        {"name": "Body", "components": [{"type": "BoxCollider"}, {"type": "Recorder"}]})",
     [](TestEngine& t) {
         // Both boxes stand at the origin and overlap, so the quiet frame must have reported the
         // entry. Without it the missing Stay reports would prove nothing.
         ASSERT_EQ(Count(t, "Volume.OnTriggerEnter"), 1u);
         t.scene().Destroy(t.Find("Body"));
     },
     0.06f,
     [](TestEngine& t) {
         // The frame has three physics steps, so an overlap that still counted would be reported
         // three times.
         EXPECT_EQ(Count(t, "Volume.OnTriggerStay"), 0u);
         EXPECT_EQ(Count(t, "Body.OnTriggerStay"), 0u);
         EXPECT_EQ(Count(t, "Volume.OnTriggerExit"), 1u) << "the volume hears it leave when it goes";
         EXPECT_EQ(Count(t, "Body.OnTriggerExit"), 0u);
     }},

    {"ComponentDestroyedEarlierInThePassGetsNoUpdate",
     R"({"name": "Y", "components": [{"type": "Doer", "fields": {"target": "Y", "action": "destroyRecorder", "atFrame": 1}},
                                     {"type": "Recorder"}]})",
     nullptr, 1.0f / 60,
     [](TestEngine& t) {
         // The Doer comes before the Recorder in the object's list, so the Recorder is marked
         // before its turn in the same Update pass.
         EXPECT_EQ(Count(t, "Y.Update"), 0u);
         EXPECT_EQ(Count(t, "Y.OnGUI"), 0u);
         EXPECT_EQ(Count(t, "Y.OnDestroy"), 1u);
         // The component is gone while its object stays.
         EXPECT_EQ(t.Get<Recorder>("Y"), nullptr);
     }},

    {"TwoDelayedDestroysDueInOneFrameRunOnDestroyOnce",
     R"({"name": "X", "components": [{"type": "Recorder"}]})",
     [](TestEngine& t) {
         t.scene().Destroy(t.Find("X"), 0.01f);
         t.scene().Destroy(t.Find("X"), 0.01f);
         t.Run(1, 0.02f);  // both fall due at the end of the next frame
         // If X had gone already, its OnDestroy would be cleared from the log before the examined
         // frame, and the count would be 0.
         ASSERT_NE(t.Find("X"), nullptr);
     },
     0.02f, [](TestEngine& t) { EXPECT_EQ(Count(t, "X.OnDestroy"), 1u); }},

    {"ObjectThenItsComponentRunOnDestroyOnce",
     R"({"name": "X", "components": [{"type": "Recorder"}]},
        {"name": "Y", "components": [{"type": "Doer", "fields": {"target": "X", "action": "destroyBoth", "atFrame": 1}}]})",
     nullptr, 1.0f / 60,
     [](TestEngine& t) {
         // The object and its component are both marked in one hook, and destroying the object
         // takes the component with it as well. The two ways must still lead to one OnDestroy.
         EXPECT_EQ(Count(t, "X.OnDestroy"), 1u);
         EXPECT_EQ(t.Find("X"), nullptr);
     }},

    {"LoadAtOnceFromAHookWaitsForTheEndOfTheFrame",
     R"({"name": "Y", "components": [{"type": "Doer", "fields": {"action": "loadNow", "sceneName": "Other", "atFrame": 1}},
                                     {"type": "Recorder"}]})",
     [](TestEngine& t) { t.AddScene("Other", R"({"objects": [{"name": "Z"}]})"); }, 1.0f / 60,
     [](TestEngine& t) {
         EXPECT_EQ(Count(t, "Scene 'Other' cannot replace the scene while its hooks run: it loads at the end of the frame"), 1u);
         // OnGUI comes after the Update that asked for the load, so its line shows that Y was
         // still there for the rest of the frame.
         EXPECT_EQ(Count(t, "Y.OnGUI"), 1u) << "the rest of the frame ran on the scene it began with";
         EXPECT_EQ(t->activeSceneName(), "Other");
         EXPECT_NE(t.Find("Z"), nullptr);
     }},
};

// Each case gets its own fixture, and so its own engine, which keeps marks and pending loads from
// reaching the next case.
class MidFrame : public ::testing::TestWithParam<MidFrameCase> {
protected:
    MidFrame() { RegisterTestComponents(); }
    TestEngine t;
};

TEST_P(MidFrame, Case) {
    const MidFrameCase& c = GetParam();
    ASSERT_TRUE(t.LoadScene(std::string(R"({"objects": [)") + c.objects + "]}"));
    t.Run(1, 0.02f);
    // An empty std::function tests as false; cases that need no preparation give nullptr.
    if (c.before) c.before(t);
    // The counts in `check` must cover the examined frame alone, without the Update and trigger
    // lines of the quiet one.
    t.log().ClearCaptured();
    t.Run(1, c.dt);
    c.check(t);
}

// Uses the case's name in the test's name, so a single case can be picked with a filter.
// googletest requires these names to be unique and made of letters, digits and underscores, which
// rules out spaces and dashes.
INSTANTIATE_TEST_SUITE_P(InsideAHook, MidFrame, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MidFrameCase>& test) { return std::string(test.param.name); });

}  // namespace
