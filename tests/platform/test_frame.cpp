// The frame: hook order, physics step count, Start before the first frame, invokes, routines,
// destruction, and errors escaping hooks.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/platform/TestComponents.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Each test gets a new fixture and so a new engine, scene and log. The component types go into the
// global registry in the constructor, before any test loads a scene that names them. Most checks
// read the log through Lines, because Recorder writes one line per hook and so records their
// order.
class FrameTest : public ::testing::Test {
protected:
    FrameTest() { RegisterTestComponents(); }
    // Log lines that start with `prefix`, in order.
    std::vector<std::string> Lines(const std::string& prefix) {
        std::vector<std::string> out;
        // rfind from position 0 can match only at the start of the line. Callers include the dot,
        // as in "A.", since a bare "A" would also match objects whose longer names begin with it.
        for (const auto& l : t.log().Captured())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    TestEngine t;
};

TEST_F(FrameTest, HooksRunInFrameOrder) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})"));
    // Lifecycle hooks run at load; the frame begins with Start, then the physics steps.
    EXPECT_EQ(Lines("A."), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
    t.log().ClearCaptured();
    auto* rec = t.Get<Recorder>("A");
    // A delay of 0 does not call Ping here: it waits for the next frame's invokes, after Update.
    rec->Invoke("Ping", 0);
    // RoutineBegin is logged during this call and dropped by the clear below, which is why the
    // expected list starts the routine at RoutineNextFrame.
    rec->StartRoutine(rec->Steps());
    t.log().ClearCaptured();
    t.Run(1, 0.05f);  // 0.05 s: two steps of 0.02 s, 0.01 s carried over
    EXPECT_EQ(Lines("A."), (std::vector<std::string>{"A.Start", "A.FixedUpdate", "A.FixedUpdate", "A.Update",
                                                     "A.Ping", "A.RoutineNextFrame", "A.OnGUI"}));
    t.log().ClearCaptured();
    t.Run(1, 0.05f);  // 0.06 s accumulated: three steps
    EXPECT_EQ(Lines("A.FixedUpdate").size(), 3u);
}

TEST_F(FrameTest, PhysicsStepsFollowTheAccumulator) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})"));
    // Frame times and the steps each must run, carrying the remainder.
    const std::vector<std::pair<float, size_t>> frames = {{0.01f, 0}, {0.01f, 1}, {0.05f, 2}, {0.05f, 3}, {0.5f, 25}};
    // The order of the frames matters, because each starts with what the last one left over. 0.01
    // s runs nothing, the next 0.01 s completes one step of 0.02 s, 0.05 s runs two and leaves
    // 0.01 s, the next 0.05 s makes 0.06 s and runs three, and 0.5 s runs 25 with no upper limit
    // cutting it short.
    for (auto [dt, steps] : frames) {
        t.log().ClearCaptured();
        t.Run(1, dt);
        EXPECT_EQ(Lines("A.FixedUpdate").size(), steps) << "frame of " << dt << " s";
    }
}

TEST_F(FrameTest, CopiesMadeMidFrameStartBeforeTheirFirstFrame) {
    t.WriteTemplate("templates/Child.json", R"({"object": {"name": "Copy", "components": [{"type": "Recorder"}]}})");
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "S", "components": [
        {"type": "Spawner", "fields": {"prefab": {"template": "templates/Child.json"}, "atFrame": 1}}]}]})"));
    // Frame 0 passes without a copy, frame 1 makes it after its own physics steps, and frame 2
    // starts it. At 0.05 s every frame has at least two steps, so FixedUpdate must follow Start in
    // frame 2. Start as the third line also shows that the copy gets no Update or OnGUI in the
    // frame that made it.
    t.Run(3, 0.05f);
    auto lines = Lines("Copy.");
    ASSERT_GE(lines.size(), 4u);
    // Made in the Update of frame 1: awake at once, started before its first physics step.
    EXPECT_EQ(lines[0], "Copy.Awake");
    EXPECT_EQ(lines[1], "Copy.OnEnable");
    EXPECT_EQ(lines[2], "Copy.Start");
    EXPECT_EQ(lines[3], "Copy.FixedUpdate");
    GameObject* copy = t.Find("Copy");
    ASSERT_NE(copy, nullptr);
    // The spawner stands at the origin and places its copy 1 m along x.
    EXPECT_FLOAT_EQ(copy->position().x, 1.0f);
}

TEST_F(FrameTest, FrameTicksRoundUp) {
    // The cases tell rounding up from its neighbours: truncating would give 1 for 1.5, and
    // rounding to nearest would give 2 for 2.01. Whole values gain nothing, so 2.0 stays 2.
    const std::vector<std::pair<float, int>> cases = {{1.0f / 60, 1}, {0.5f, 1}, {1.0f, 1}, {1.5f, 2}, {2.0f, 2}, {2.01f, 3}};
    for (auto [dt, ticks] : cases) EXPECT_EQ(FrameTicks(dt), ticks) << dt;
}

TEST_F(FrameTest, InvokeAndRepeatingInvokeKeepTheirCadence) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Everything"}]},
                                             {"name": "B", "components": [{"type": "Everything"}]}]})"));
    auto* a = t.Get<Everything>("A");
    auto* b = t.Get<Everything>("B");
    // First call after 5 s, then every 2 s: 5, 7, 9 and 11 fall within the 11.5 s run, and 13 does
    // not.
    a->InvokeRepeating("Tick", 5, 2);
    b->Invoke("Tick", 1.5f);
    EXPECT_TRUE(a->IsInvoking("Tick"));
    t.RunSeconds(11.5);
    ASSERT_EQ(a->tickTimes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(a->tickTimes[i], 5.0 + 2.0 * i, 1e-6);
    ASSERT_EQ(b->tickTimes.size(), 1u);
    // The tolerance lets the call come up to a sixtieth of a second from its due time.
    EXPECT_NEAR(b->tickTimes[0], 1.5, 1.0 / 60 + 1e-6);

    // The same cadence with long frames: each occurrence that fell due runs.
    a->CancelInvoke("Tick");
    EXPECT_FALSE(a->IsInvoking("Tick"));
    // The clock goes from 11.5 s to 16.5 s, past 13 and 15, where the cancelled invoke would have
    // ticked again.
    t.RunSeconds(5);
    EXPECT_EQ(a->ticks, 4);
    b->InvokeRepeating("Tick", 1, 1);
    t.Run(3, 2.5f);  // frames at +0, +2.5 and +5 s
    // Nothing is due at +0, the calls for 1 and 2 s run at +2.5, and those for 3, 4 and 5 s run at
    // +5. The leading 1 is the single Invoke from earlier.
    EXPECT_EQ(b->ticks, 1 + 5);
}

TEST_F(FrameTest, ManyInvokesDueInOneLongFrameRunInDueOrder) {
    // Sixty objects, each pinged once, the later-made ones sooner; one more pinged every 0.1 s
    // in between. A 1 s frame passes them all: the next frame's invokes phase runs them, in the
    // order of their times.
    std::string objects;
    for (int i = 0; i < 60; ++i) objects += fmt::format(R"({{"name": "O{}", "components": [{{"type": "Recorder"}}]}}, )", i);
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + objects + R"({"name": "R", "components": [{"type": "Recorder"}]}]})"));
    t.Run(1);
    std::vector<std::pair<double, std::string>> expected;
    t.Get<Recorder>("R")->InvokeRepeating("Ping", 0.055f, 0.1f);
    // Ten calls, from 0.055 to 0.955 s; the eleventh, at 1.055 s, lies beyond both frames below.
    // These times fall halfway between the objects' multiples of 0.01 s, so no two entries tie and
    // the sort has one possible result.
    for (int k = 0; k < 10; ++k) expected.emplace_back(0.055 + 0.1 * k, "R.Ping");
    for (int i = 0; i < 60; ++i) {
        const std::string name = fmt::format("O{}", i);
        // O0 waits 0.60 s and O59 0.01 s, so running them in the order they were scheduled would
        // fail the comparison.
        const float delay = 0.01f * static_cast<float>(60 - i);
        t.Get<Recorder>(name)->Invoke("Ping", delay);
        expected.emplace_back(delay, name + ".Ping");
    }
    std::sort(expected.begin(), expected.end());
    t.log().ClearCaptured();
    t.Run(1, 1.0f);
    // The long frame only moves the clock past the due times; this short one runs the calls.
    t.Run(1, 0.01f);
    std::vector<std::string> want, got;
    for (const auto& e : expected) want.push_back(e.second);
    for (const auto& l : t.log().Captured())
        if (l.ends_with(".Ping")) got.push_back(l);
    EXPECT_EQ(got, want);
}

TEST_F(FrameTest, InvokeOfAnUnknownNameIsReported) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Everything"}]}]})"));
    t.Get<Everything>("A")->Invoke("Nope", 1);
    t.Get<Everything>("A")->Invoke("SetInt", 1);  // takes an argument: cannot be invoked by name
    // No frame has run yet, so the name is checked inside Invoke itself and not when the call
    // would fall due.
    EXPECT_TRUE(t.log().Contains("Invoke: Everything has no operation 'Nope' without argument (A)"));
    EXPECT_TRUE(t.log().Contains("Invoke: Everything has no operation 'SetInt' without argument (A)"));
    // A refused invoke leaves nothing behind in the scheduler.
    EXPECT_EQ(t.scene().scheduler().InvokeCount(), 0u);
}

TEST_F(FrameTest, DestroyAfterADelayAndInvokesEndWithTheObject) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Everything"}, {"type": "Recorder"}],
                                             "children": [{"name": "Child"}]}]})"));
    GameObject* a = t.Find("A");
    Ref<GameObject> ref(a);
    Ref<GameObject> child(t.Find("A/Child"));
    auto* e = a->GetComponent<Everything>();
    // `e` is a plain pointer, unlike the two Refs, and must not be used once the object is gone.
    e->InvokeRepeating("Tick", 0.5f, 0.5f);
    t.scene().Destroy(a, 2.0f);
    t.RunSeconds(1.99);
    EXPECT_TRUE(ref.alive());
    // 1.99 s stops just short of the deadline; these frames carry the clock past 2 s and through
    // the end of the frame, when objects are removed.
    t.Run(2);
    EXPECT_FALSE(ref.alive());
    EXPECT_FALSE(child.alive());
    // A Ref to a destroyed object throws on access instead of giving out a dangling pointer.
    EXPECT_THROW(ref->name, MissingReference);
    EXPECT_EQ(Lines("A.OnDestroy").size(), 1u);
    // The repeating Tick has no end of its own, so an empty scheduler shows that it went with its
    // owner.
    EXPECT_EQ(t.scene().scheduler().InvokeCount(), 0u);
    EXPECT_EQ(t.scene().Find("A"), nullptr);
}

TEST_F(FrameTest, DestroyNowWaitsForTheEndOfTheFrame) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})"));
    t.Run(1);
    Ref<GameObject> a(t.Find("A"));
    t.scene().Destroy(a.get());
    EXPECT_TRUE(a.alive()) << "gone at the end of the frame, not at once";
    EXPECT_EQ(t.scene().FindWithTag("Untagged"), nullptr) << "no longer found once marked";
    t.log().ClearCaptured();
    // Destroy was called between frames, so the object stays alive through this whole frame and is
    // removed at its end. It gets neither Update nor OnGUI meanwhile, just the closing pair,
    // OnDisable first.
    t.Run(1);
    EXPECT_FALSE(a.alive());
    EXPECT_EQ(Lines("A."), (std::vector<std::string>{"A.OnDisable", "A.OnDestroy"})) << "no hooks once marked";
}

TEST_F(FrameTest, MissingReferenceIsLoggedAndTheFrameGoesOn) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Target"},
        {"name": "Reader", "components": [{"type": "Everything", "fields": {"flag": true, "target": "Target"}},
                                          {"type": "Recorder"}]}]})"));
    // With flag set, Everything reads target->name in each Update, which is what throws once the
    // target is gone.
    t.Run(1);
    EXPECT_TRUE(t.log().Contains("target is Target"));
    t.scene().Destroy(t.Find("Target"));
    // The target is still alive during this frame and goes at its end, so the frame after the
    // clear is the first to meet a dead reference.
    t.Run(1);
    t.log().ClearCaptured();
    t.Run(1);
    EXPECT_EQ(t.log().CountExact("MissingReference in Everything.Update on 'Reader': 'target' is destroyed"), 1u);
    EXPECT_EQ(Lines("Reader.Update").size(), 1u) << "the next component of the same object still runs";
    EXPECT_EQ(Lines("Reader.OnGUI").size(), 1u);

    // A reference that was never set is named as such.
    t.Get<Everything>("Reader")->target.reset();
    // An emptied Ref throws the same error as a dead one but with a different text, so the old
    // lines are cleared first.
    t.log().ClearCaptured();
    t.Run(1);
    EXPECT_EQ(t.log().CountExact("MissingReference in Everything.Update on 'Reader': 'target' is not set"), 1u);
}

TEST_F(FrameTest, RoutinesWaitAndStopWithTheirObject) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]},
                                             {"name": "B", "components": [{"type": "Recorder"}]}]})"));
    auto* a = t.Get<Recorder>("A");
    auto* b = t.Get<Recorder>("B");
    a->StartRoutine(a->Steps());
    b->StartRoutine(b->Steps());
    EXPECT_EQ(Lines("A.RoutineBegin").size(), 1u) << "runs at once up to its first wait";
    t.Run(1);
    EXPECT_EQ(Lines("A.RoutineNextFrame").size(), 1u);
    // B is now in its one-second wait and is not activated again.
    b->gameObject().SetActive(false);
    // The wait began in the frame just run, so 0.9 s falls short of its second and the further 0.2
    // s passes it.
    t.RunSeconds(0.9);
    EXPECT_TRUE(Lines("A.RoutineAfterSecond").empty());
    t.RunSeconds(0.2);
    EXPECT_EQ(Lines("A.RoutineAfterSecond").size(), 1u);
    EXPECT_TRUE(Lines("B.RoutineAfterSecond").empty()) << "deactivating its object ends a routine";
    // Both routines are gone from the scheduler: A's ran to its end, B's was dropped with its wait
    // unfinished.
    EXPECT_EQ(t.scene().scheduler().RoutineCount(), 0u);
}

TEST_F(FrameTest, ActivationRunsOnEnableEachTime) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "P", "active": false, "children": [
        {"name": "A", "components": [{"type": "Recorder"}]}]}]})"));
    EXPECT_TRUE(Lines("A.").empty()) << "an inactive object does not wake";
    // P is inactive, and the scene's own Find skips inactive objects, so the lookup goes through
    // the test engine's Find.
    GameObject* p = t.Find("P");
    p->SetActive(true);
    p->SetActive(false);
    p->SetActive(true);
    // Waking happens once: the second activation gives OnEnable without another Awake.
    EXPECT_EQ(Lines("A."), (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.OnDisable", "A.OnEnable"}));
    // No frame has run so far, so A still has its Start ahead of it when it is disabled.
    t.Find("P/A")->GetComponent<Recorder>()->SetEnabled(false);
    t.log().ClearCaptured();
    t.Run(1);
    EXPECT_EQ(Lines("A."), (std::vector<std::string>{})) << "a disabled component gets no hooks, not even Start";
}

TEST_F(FrameTest, SearchesFollowCreationOrderAndSkipInactive) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "E1", "tag": "goal"}, {"name": "Hidden", "tag": "goal", "active": false},
        {"name": "E2", "tag": "goal", "children": [{"name": "Gun", "tag": "goal"}]}]})"));
    // Hidden is left out, and Gun comes after its parent E2.
    auto all = t.scene().FindGameObjectsWithTag("goal");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->name, "E1");
    EXPECT_EQ(all[1]->name, "E2");
    EXPECT_EQ(all[2]->name, "Gun");
    EXPECT_EQ(t.scene().FindWithTag("goal")->name, "E1");
    EXPECT_EQ(t.scene().Find("Hidden"), nullptr);
    // A slash in the name steps down to a child.
    EXPECT_EQ(t.scene().Find("E2/Gun")->name, "Gun");
    EXPECT_EQ(t.scene().FindWithTag("Goal"), nullptr) << "tags are case-sensitive";
}

TEST_F(FrameTest, RandomRepeatsWithTheSeed) {
    // The fixture's engine takes the default seed, so this test relies on that default being 1 as
    // well. Both engines must also make the same draws in the same order, an int and then a float
    // in each round.
    TestEngine other(1);
    for (int i = 0; i < 100; ++i) {
        const int a = t->random.Range(0, 3);
        EXPECT_EQ(a, other->random.Range(0, 3));
        EXPECT_GE(a, 0);
        // The integer range leaves out its upper end, while the float range may reach it.
        EXPECT_LT(a, 3);
        const float f = t->random.Range(2.0f, 4.0f);
        EXPECT_EQ(f, other->random.Range(2.0f, 4.0f));
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 4.0f);
    }
    EXPECT_EQ(t->random.Range(5, 5), 5) << "an empty range gives its start";
}

}  // namespace

namespace {

TEST(AppServices, OnlyWebAddressesAreOpened) {
    TestEngine t;
    App& app = t->app;
    EXPECT_TRUE(app.OpenURL("https://example.org/game?id=1"));
    EXPECT_TRUE(app.OpenURL("http://example.org"));
    // The refused cases cover other schemes, an address with no host, a line break after a valid
    // beginning, a character before the scheme and an empty string. A check of the prefix alone
    // would let some of them through.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "ftp://host/x",
                            "https://host/\nrm -rf", "-https://host", ""})
        EXPECT_FALSE(app.OpenURL(bad)) << bad;
    // Accepted addresses are recorded in call order; refused ones leave a log line instead.
    EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"https://example.org/game?id=1", "http://example.org"}));
    EXPECT_TRUE(t.log().Contains("OpenURL: not a web address, not opened: file:///etc/passwd"));
    EXPECT_FALSE(app.quitRequested());
    // Quit just raises a request that the caller can read; it does not end the process here.
    app.Quit();
    EXPECT_TRUE(app.quitRequested());
}

}  // namespace
