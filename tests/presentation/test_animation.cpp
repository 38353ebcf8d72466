// The animation controller: states chosen by int and bool parameters, keyframed paths moving an
// object, Play(state), a switched-off controller freezing the pose, replacing the controller,
// and controller files with mistakes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/animation/Animator.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// A walker with three states keyed by "Stage" and a door state played by name; a flight path.
constexpr const char* kWalker = R"({
  "parameters": {"Stage": {"type": "int", "default": 0}, "Shot": {"type": "bool"}},
  "defaultState": "Idle",
  "states": {
    "Idle":   {"loop": true, "length": 1},
    "Run":    {"loop": true, "tracks": [{"path": "Legs", "rotation": [[0, 0, 0, 0], [0.5, 30, 0, 0], [1, 0, 0, 0]]}]},
    "Attack": {"loop": false, "length": 0.5},
    "Aim":    {"loop": true, "length": 1},
    "Open":   {"tracks": [{"path": "", "position": [[0, 0, 0, 0], [1, 0, 2, 0]]}]}
  },
  "transitions": [
    {"from": "Any", "to": "Idle", "when": [{"param": "Stage", "equals": 0}, {"param": "Shot", "equals": false}]},
    {"from": "Any", "to": "Run", "when": [{"param": "Stage", "equals": 1}]},
    {"from": "Any", "to": "Attack", "when": [{"param": "Stage", "greater": 1}]},
    {"from": "Idle", "to": "Aim", "when": [{"param": "Shot", "equals": true}]}
  ]
})";

// The constructor writes the controller files before any scene exists, so each test picks one by
// the path it gives to Load. The scene is the same for all: an object Walker with one child Legs,
// so the track path "" moves the walker itself and "Legs" its child.
class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() {
        t.WriteAsset("animators/Walker.json", kWalker);
        // Position keys end at 2 s and rotation keys at 1 s, so a test can tell one track that has
        // finished from one that still moves. No default state is named, and the tests rely on the
        // only state starting by itself.
        t.WriteAsset("animators/Flight.json", R"({"states": {"Fly": {"tracks": [{"path": "",
            "position": [[0, 0, 0, 0], [2, 10, 0, 0]], "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]}]}}})");
        // The default of 7 is neither zero nor a value that a test sets, so reading 7 can only
        // come from this controller.
        t.WriteAsset("animators/Still.json", R"({"parameters": {"Stage": {"type": "int", "default": 7}},
                                                "states": {"Rest": {"loop": true, "length": 1}}})");
    }
    // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return.
    void Load(const std::string& controller = "animators/Walker.json") {
        ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Walker", "components": [
            {"type": "Animator", "fields": {"controller": ")" + controller + R"("}}],
            "children": [{"name": "Legs"}]}]})"));
    }
    Animator* anim() { return t.Get<Animator>("Walker"); }
    TestEngine t;
};

TEST_F(AnimationTest, ParametersChooseTheState) {
    // Stage 0 and an unset Shot keep the walker in its default state, which is where the first row
    // of the table starts from.
    Load();
    t.Run(1);
    EXPECT_EQ(anim()->currentState(), "Idle");
    struct Case { int stage; bool shot; const char* state; };
    // Each row follows the one before it.
    const Case cases[] = {{1, false, "Run"}, {2, false, "Attack"}, {5, false, "Attack"}, {0, false, "Idle"},
                          {0, true, "Aim"}, {1, true, "Run"}, {0, true, "Run"}};
    // The state left behind matters as much as the parameters. Stage 0 with Shot true gives "Aim"
    // in the fifth row, which starts from Idle, but "Run" in the last: the way to Aim leads only
    // from Idle, and the way back to Idle needs Shot false. So the rows cannot be reordered.
    for (const Case& c : cases) {
        anim()->SetInteger("Stage", c.stage);
        anim()->SetBool("Shot", c.shot);
        t.Run(1);
        EXPECT_EQ(anim()->currentState(), c.state) << "Stage " << c.stage << ", Shot " << c.shot;
        EXPECT_EQ(anim()->GetInteger("Stage"), c.stage);
        EXPECT_EQ(anim()->GetBool("Shot"), c.shot);
    }
    // A state is not re-entered while its condition keeps holding: time runs on.
    anim()->SetInteger("Stage", 1);
    // The walker is still in Run from the last row. The condition of "Any" to "Run" holds in all
    // 30 frames, so entering the state again each time would keep its time near zero and the legs
    // near their first key.
    anim()->SetBool("Shot", false);
    t.Run(30);
    EXPECT_GT(anim()->stateTime(), 0.4f);
    EXPECT_NE(t.Find("Walker/Legs")->localRotation(), Quat(1, 0, 0, 0)) << "the run swings the legs";
}

// A state entered whose own way on already holds moves on in the next frame, with nothing set
// between; a state that has waited many frames still follows a parameter set later.
TEST_F(AnimationTest, TransitionsChainFrameByFrameAndFollowLateChanges) {
    t.WriteAsset("animators/Chain.json", R"({
      "parameters": {"Go": {"type": "int", "default": 0}},
      "defaultState": "A",
      "states": {"A": {"loop": true, "length": 1}, "B": {"loop": true, "length": 1}, "C": {"loop": true, "length": 1}},
      "transitions": [{"from": "A", "to": "B", "when": [{"param": "Go", "equals": 1}]},
                      {"from": "B", "to": "C", "when": [{"param": "Go", "equals": 1}]},
                      {"from": "C", "to": "A", "when": [{"param": "Go", "equals": 0}]}]})");
    Load("animators/Chain.json");
    t.Run(1);
    // Go 1 opens both A to B and B to C. Only one step is taken per frame, so the first frame must
    // end in B and not run through to C.
    anim()->SetInteger("Go", 1);
    t.Run(1);
    EXPECT_EQ(anim()->currentState(), "B");
    t.Run(1);
    EXPECT_EQ(anim()->currentState(), "C");
    // The only way out of C needs Go 0, so nothing may happen in these 60 frames. An animator that
    // stops checking a state with nothing to do must check again once a parameter is set, or the
    // change to 0 below would go unseen.
    t.Run(60);
    EXPECT_EQ(anim()->currentState(), "C");
    anim()->SetInteger("Go", 0);
    t.Run(1);
    EXPECT_EQ(anim()->currentState(), "A");
}

TEST_F(AnimationTest, KeyframedPathMovesTheObjectAndHoldsItsEnd) {
    Load("animators/Flight.json");
    GameObject* walker = t.Find("Walker");
    // A quarter of the 2 s path gives x = 10 * 0.5 / 2 = 2.5, and half of the 1 s turn gives 45
    // degrees.
    t.RunSeconds(0.5, 0.05f);
    EXPECT_NEAR(walker->localPosition().x, 2.5f, 1e-3f);
    EXPECT_NEAR(walker->localEulerAngles().y, 45, 1e-2f);
    // Time adds up over the calls: at 1.5 s the path has reached 10 * 1.5 / 2 = 7.5, while the
    // turn ended half a second earlier.
    t.RunSeconds(1.0, 0.05f);
    EXPECT_NEAR(walker->localPosition().x, 7.5f, 1e-3f);
    EXPECT_NEAR(walker->localEulerAngles().y, 90, 1e-2f) << "rotation keys end at 1 s and hold";
    t.RunSeconds(2.0, 0.05f);
    EXPECT_NEAR(walker->localPosition().x, 10, 1e-4f) << "a state played once holds its last pose";
}

TEST_F(AnimationTest, AHeldPoseMarksNothingMovedAndAMovedPartIsPutBack) {
    Load("animators/Flight.json");
    GameObject* walker = t.Find("Walker");
    // 3 s lies past the last key of both tracks, so from here on each frame samples the same end
    // pose.
    t.RunSeconds(3.0, 0.05f);
    const uint32_t held = walker->transformVersion();
    t.Run(5);
    EXPECT_EQ(walker->transformVersion(), held) << "the held end pose is no move";
    // Leaving out the write just because the sampled pose is the same as last frame would fail
    // here: the animator has to notice that the object no longer stands where it was put.
    walker->SetLocalPosition(Vec3(0, 4, 0));
    t.Run(1);
    EXPECT_EQ(walker->localPosition(), Vec3(10, 0, 0)) << "the animator still owns the pose";
}

// A horde: each animator's bones are fetched while the one before poses its own. One walker's
// legs and another walker whole are destroyed; the rest go on swinging.
TEST_F(AnimationTest, AHordeWithDestroyedPartsKeepsPosingTheRest) {
    std::string objects;
    for (int i = 0; i < 12; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "Walker)" + std::to_string(i) + R"(", "components": [
            {"type": "Animator", "fields": {"controller": "animators/Walker.json"}}], "children": [{"name": "Legs"}]})";
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + objects + "]}"));
    // All twelve start to run in the same frame, so their legs swing in step and every pair is
    // moving when parts are destroyed.
    for (int i = 0; i < 12; ++i) t.Get<Animator>("Walker" + std::to_string(i))->SetInteger("Stage", 1);
    t.Run(5);
    t->scene().Destroy(t.Find("Walker3/Legs"));
    t->scene().Destroy(t.Find("Walker4"));
    t.Run(1);
    EXPECT_EQ(t.Find("Walker3/Legs"), nullptr);
    // Looks the legs up by path each time instead of keeping pointers, since two pairs are gone by
    // now.
    auto legs = [&](int i) { return t.Find("Walker" + std::to_string(i) + "/Legs"); };
    for (int frame = 0; frame < 20; ++frame) {
        // The turns are taken right before a single frame, so the comparison below shows that each
        // remaining walker was posed in that very frame and not merely at some time during the
        // loop.
        Quat before[12];
        for (int i = 0; i < 12; ++i)
            if (legs(i)) before[i] = legs(i)->localRotation();
        t.Run(1);
        for (int i = 0; i < 12; ++i) {
            if (i == 3 || i == 4) continue;
            EXPECT_NE(legs(i)->localRotation(), before[i]) << "walker " << i << ", frame " << frame;
        }
    }
}

// A horde plays its states in step and shares the pose sampled for one moment of a state:
// walkers that start running on different frames (more moments at once than are shared), and
// walkers of another controller whose state has the same name and time, each get their own.
TEST_F(AnimationTest, AHordeInStepSharesPosesAndEachWalkerGetsItsOwn) {
    // Differs from the walker's run only in how the legs turn: -50 degrees at 0.5 s instead of 30.
    // A shared pose found by state name and time alone would hand one controller's legs to the
    // other.
    t.WriteAsset("animators/Skipper.json", R"({"parameters": {"Stage": {"type": "int", "default": 0}},
        "defaultState": "Idle",
        "states": {"Idle": {"loop": true, "length": 1},
                   "Run": {"loop": true, "tracks": [{"path": "Legs", "rotation": [[0, 0, 0, 0], [0.5, -50, 0, 0], [1, 0, 0, 0]]}]}},
        "transitions": [{"from": "Any", "to": "Run", "when": [{"param": "Stage", "equals": 1}]}]})");
    // Three walkers start in each of the first 12 frames, and since 12 is a multiple of 3 they
    // have the same controller: 0, 12 and 24 use Walker, while 2, 14 and 26 use Skipper. So each
    // moment has poses to share, and up to 12 moments are in play at once.
    constexpr int kWalkers = 36, kStartFrames = 12;
    auto name = [](int i) { return "Walker" + std::to_string(i); };
    std::string objects;
    for (int i = 0; i < kWalkers; ++i)
        objects += std::string(i ? "," : "") + R"({"name": ")" + name(i) + R"(", "components": [{"type": "Animator",
            "fields": {"controller": "animators/)" + (i % 3 == 2 ? "Skipper" : "Walker") + R"(.json"}}], "children": [{"name": "Legs"}]})";
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + objects + "]}"));
    for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < kWalkers; ++i)
            if (frame == i % kStartFrames) t.Get<Animator>(name(i))->SetInteger("Stage", 1);
        t.Run(1);
        for (int i = 0; i < kWalkers; ++i) {
            Animator* a = t.Get<Animator>(name(i));
            // Walkers whose start frame has not come yet are still idle and have no leg track to
            // compare.
            if (a->currentState() != "Run") continue;
            const AnimatorController& c = *a->runtimeAnimatorController.ptr;
            const AnimatorController::State& run = c.states[c.FindState("Run")];
            Quat q;
            // The expected turn is sampled afresh from the walker's own controller and time,
            // without the animator's sharing. The fmod folds a time past the state's length back
            // into the loop.
            ASSERT_TRUE(SampleTrackRotation(run.tracks[0], std::fmod(a->stateTime(), run.length), q));
            // Compared bit for bit, because a tolerance could let through the pose of a
            // neighbouring moment.
            EXPECT_TRUE(SameBits(t.Find(name(i) + "/Legs")->localRotation(), glm::normalize(q)))
                << name(i) << ", frame " << frame;
        }
    }
}

// A rotation sample is slerp's result bit for bit (the way between keys is worked out once):
// keys far apart, on the long way round, and so near that slerp mixes them linearly.
TEST(AnimationSampling, RotationSamplesAreSlerpBitForBit) {
    // The fourth pair turns 200 degrees, where slerp goes the shorter 160 degrees the other way.
    // The last two are nearly and exactly equal, where dividing by the sine of the angle between
    // them would break down.
    const Vec3 pairs[][2] = {{{0, 0, 0}, {0, 90, 0}}, {{-70, 0, 0}, {-150, 0, 0}}, {{10, -8, 0}, {14, 8, 0}},
                             {{0, 0, 0}, {0, 200, 0}}, {{30, 40, 50}, {30, 40, 50.001f}}, {{5, 5, 5}, {5, 5, 5}}};
    for (size_t pair = 0; pair < std::size(pairs); ++pair) {
        const auto& [from, to] = pairs[pair];
        AnimatorController::Track track;
        track.rotation = {{0, EulerDegrees(from)}, {0.8f, EulerDegrees(to)}};
        // This track is built by hand and not read from a file, so the keys must be prepared here
        // before sampling.
        PrepareRotationKeys(track.rotation);
        for (float time : {0.013f, 0.2f, 0.4f, 0.61f, 0.79f}) {
            Quat q;
            ASSERT_TRUE(SampleTrackRotation(track, time, q));
            // Uses the key values as they stand after preparing, with the same fraction as the
            // sampler should find: 0.2 s of 0.8 s is a quarter of the way.
            const Quat expected = glm::slerp(track.rotation[0].value, track.rotation[1].value, time / 0.8f);
            EXPECT_TRUE(q == expected) << "pair " << pair << " at " << time;
        }
    }
}

TEST_F(AnimationTest, SwitchedOffControllerFreezesThePoseAndResumes) {
    Load("animators/Flight.json");
    t.RunSeconds(0.5, 0.05f);
    anim()->SetEnabled(false);
    // Had the clock run on while switched off, the path would stand at 1.5 s, x = 7.5. Frozen, it
    // stays at 2.5 and the last half second brings it to 5.
    t.RunSeconds(1.0, 0.05f);
    EXPECT_NEAR(t.Find("Walker")->localPosition().x, 2.5f, 1e-3f);
    anim()->SetEnabled(true);
    t.RunSeconds(0.5, 0.05f);
    EXPECT_NEAR(t.Find("Walker")->localPosition().x, 5.0f, 1e-3f);
}

TEST_F(AnimationTest, ReplacingTheControllerStartsOver) {
    Load();
    anim()->SetInteger("Stage", 2);
    t.Run(1);
    std::string error;
    // The pointer is swapped directly, with no call that tells the animator. The new default and
    // state are expected before another frame runs, so the animator has to notice the swap when it
    // is asked.
    anim()->runtimeAnimatorController.ptr = t->assets().Load<AnimatorController>("animators/Still.json", error);
    ASSERT_TRUE(anim()->runtimeAnimatorController) << error;
    EXPECT_EQ(anim()->GetInteger("Stage"), 7) << "the new controller's default";
    EXPECT_EQ(anim()->currentState(), "Rest");
    t.Run(1);
    EXPECT_EQ(anim()->currentState(), "Rest");
}

TEST_F(AnimationTest, UnknownNamesAreLoggedOnceAndChangeNothing) {
    Load();
    for (int i = 0; i < 3; ++i) anim()->SetInteger("Speed", 4);
    EXPECT_EQ(anim()->GetInteger("Speed"), 0);
    anim()->SetInteger("Shot", 1);  // a bool, not an int
    anim()->Play("Dance");
    EXPECT_EQ(anim()->currentState(), "Idle");
    size_t speedLines = 0;
    // Adds one for each line that names the parameter. Three sets and one read used the unknown
    // name, and together they may leave a single line.
    for (const auto& l : t.log().Captured()) speedLines += l.find("'Speed'") != std::string::npos;
    EXPECT_EQ(speedLines, 1u);
    EXPECT_TRUE(t.log().Contains("no int parameter 'Shot'"));
    EXPECT_TRUE(t.log().Contains("no state 'Dance'"));
}

TEST_F(AnimationTest, ControllerFileMistakesAreReportedWithTheirPlace) {
    struct Case { const char* json; const char* message; };
    // Each message is the path to the mistake inside the file, with list entries counted from 0:
    // the key at 0.5 s comes after one at 1 s, so the second key, position/1, is at fault. The
    // misspelled "lenght" is meant: an unknown field must be refused, not ignored.
    const Case cases[] = {
        {R"({"states": {}})", "/states"},
        {R"({"states": {"A": {}}, "transitions": [{"to": "B"}]})", "/transitions/0/to"},
        {R"({"parameters": {"P": {"type": "float"}}, "states": {"A": {}}})", "/parameters/P/type"},
        {R"({"states": {"A": {"tracks": [{"position": [[1, 0, 0, 0], [0.5, 1, 1, 1]]}]}}})", "/states/A/tracks/0/position/1"},
        {R"({"parameters": {"B": {"type": "bool"}}, "states": {"A": {}}, "transitions": [{"to": "A", "when": [{"param": "B", "greater": true}]}]})", "/transitions/0/when/0/greater"},
        {R"({"states": {"A": {"lenght": 2}}})", "/states/A/lenght"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(Json::parse(c.json), "bad", error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
