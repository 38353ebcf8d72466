// The bazooka: lock-on and release by the sight, the frame-counted cadence with its reload, the
// screen's pictures, shooting down air-defence rockets in every state, and re-arming.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/animation/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "tests/vehicles/VehicleScenes.h"
#include "vehicles/BAZUKA.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Tests move named objects into and out of the sight box, which spans z 0 to 20, run frames and
// then read the bazooka's public fields. Load has to come first, because `bazooka` is null until
// the scene exists.
class BazookaTest : public ::testing::Test {
protected:
    // The bazooka at the origin looking along +Z, its sight a box 2 x 2 x 20 m ahead of it, a
    // rocket template that stays where it is made, the screen, the laser (an effect with a child
    // effect), and `objects` (kept out of the sight at first).
    void Load(const std::string& bazookaFields = "", const std::string& objects = "") {
        // The templates and assets are written before LoadScene, since the scene text refers to
        // them by path.
        WriteBlastTemplates(t);
        for (int i = 1; i <= 4; ++i) t.WriteAsset(fmt::format("materials/tab{}.json", i), "{}");
        t.WriteAsset("animators/screen.json", R"({"parameters": {"Shot": {"type": "bool", "default": false}},
            "defaultState": "Still", "states": {"Still": {"tracks": []}}})");
        // Shells have to stay in the scene once made, because ShotFrames detects a launch by a
        // rise in their number.
        t.WriteTemplate("templates/Shell.json", R"({"object": {"name": "Shell", "components": [
            {"type": "Roket", "fields": {"tagsExplotionRocket": []}}]}})");
        // Both arguments are spliced into the middle of a JSON list, so a non-empty one has to
        // begin with a comma. A failed assertion here leaves only Load, not the calling test.
        ASSERT_TRUE(t.LoadScene(R"({"objects": [
            {"name": "Screen", "tag": "Bazuka_screen", "components": [
              {"type": "MeshRenderer", "fields": {"mesh": "Quad"}},
              {"type": "Animator", "fields": {"controller": "animators/screen.json"}},
              {"type": "Bazuka_screen", "fields": {"goal": "Screen", "screen_tab1": "materials/tab1.json",
                "screen_tab2": "materials/tab2.json", "screen_tab3": "materials/tab3.json", "screen_tab4": "materials/tab4.json"}}]},
            {"name": "Bazooka", "tag": "Bazuka", "components": [
              {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 20], "center": [0, 0, 10]}},
              {"type": "BAZUKA", "fields": {"roket": {"template": "templates/Shell.json"}, "roket_dot": "Bazooka/Muzzle",
                "lazerBazuka": "Bazooka/Laser")" + bazookaFields + R"(}}],
             "children": [
              {"name": "Muzzle", "position": [0, 0, 0.5]},
              {"name": "Laser", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false}}],
               "children": [{"name": "Beam", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false}}]}]}]},
            {"name": "Target", "tag": "goal", "position": [0, 0, -50], "components": [{"type": "BoxCollider"}]},
            {"name": "Other", "tag": "goal", "position": [0, 0, -60], "components": [{"type": "BoxCollider"}]})" +
                                objects + "]}"));
        bazooka = t.Get<BAZUKA>("Bazooka");
    }
    // The number of the picture on the screen (1 to 4), 0 for none.
    int Picture() {
        // "materials/tab" is 13 characters long, so index 13 holds the digit:
        // "materials/tab3.json" gives 3. This works only while the directory and the prefix keep
        // their length and the number has one digit.
        const std::string& path = t.Get<MeshRenderer>("Screen")->sharedMaterial.path;
        return path.empty() ? 0 : path[13] - '0';
    }
    bool ShotBool() { return t.Get<Animator>("Screen")->GetBool("Shot"); }
    // The default z of 8 lies well inside the sight's 0 to 20, while Away puts the object 50 m
    // behind the bazooka.
    void Into(const char* name, float z = 8) { t.Find(name)->SetPosition({0, 0, z}); }
    void Away(const char* name) { t.Find(name)->SetPosition({0, 0, -50}); }
    // Runs frames until the bazooka locks (at most 5); returns false if it does not.
    bool UntilLocked() {
        // The move takes effect on the lock only after a frame or more, so callers count from the
        // frame in which the lock is seen, not from the move. Status 0 alone is not enough,
        // because an idle bazooka has it too; Shoot tells the two apart.
        for (int i = 0; i < 5; ++i) {
            t.Run(1, kDt);
            if (bazooka->Status == 0 && bazooka->Shoot) return true;
        }
        return false;
    }
    // Runs `frames` frames; the frames (1 = the next one) in which a rocket left.
    std::vector<int> ShotFrames(int frames) {
        std::vector<int> shots;
        // Shells left by earlier calls are part of the starting count, so only new ones are
        // reported. A frame is listed once even if several rockets left in it.
        int before = Count(t.scene(), "Shell");
        for (int f = 1; f <= frames; ++f) {
            t.Run(1, kDt);
            const int now = Count(t.scene(), "Shell");
            if (now > before) shots.push_back(f);
            before = now;
        }
        return shots;
    }

    TestEngine t;
    BAZUKA* bazooka = nullptr;
};

struct CadenceCase {
    const char* name;
    std::string fields;
    std::vector<int> shots;  // frames of the lock (the lock's own frame is 1) in which rockets leave
};

class BazookaCadenceTest : public BazookaTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(BazookaCadenceTest, RocketsLeaveOnTheFrameCountedCadence) {
    Load(GetParam().fields);
    // Thirty frames bring the reload down to its floor of -10, so the first shot after the lock
    // depends on `timer` alone.
    t.Run(30, kDt);
    EXPECT_EQ(bazooka->Status, 1) << "searching from the start";
    EXPECT_EQ(bazooka->reload, -10) << "the reload runs down from the start";
    Into("Target");
    ASSERT_TRUE(UntilLocked());
    // The lock's own frame has already run, so frame 1 here is frame 2 of the lock, hence the
    // increment below. The 90 frames reach lock frame 91, and the next shot of each case would
    // fall after that (95 with the defaults), so the expected lists are complete.
    std::vector<int> shots = ShotFrames(90);
    for (int& s : shots) ++s;  // counted from the lock's frame
    EXPECT_EQ(shots, GetParam().shots);
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(t.Find("Shell")->position(), Vec3(0, 0, 0.5f)) << "at the muzzle";
}

// A counter has to drop below 0 before a rocket leaves, and the lock's own frame already counts: a
// timer of 10 reaches 0 in frame 10 and -1 in frame 11. After a shot both counters start again and
// the longer one decides, which gives gaps of 20 + 1 = 21, 30 + 1 = 31 and 40 + 1 = 41 frames.
INSTANTIATE_TEST_SUITE_P(
    Cases, BazookaCadenceTest,
    ::testing::Values(CadenceCase{"Defaults", "", {11, 32, 53, 74}},
                      // The first lock after the start uses timer as the scene set it (10).
                      CadenceCase{"LongTimer", R"(, "setTimer": 30)", {11, 42, 73}},
                      CadenceCase{"LongTimerFromTheStart", R"(, "timer": 30, "setTimer": 30)", {31, 62}},
                      CadenceCase{"LongReload", R"(, "setReload": 40)", {11, 52}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(BazookaTest, TheScreenShowsTargetThenShotThenOffWhileReloading) {
    Load();
    t.Run(30, kDt);
    EXPECT_EQ(Picture(), 0) << "nothing until the first change";
    Into("Target");
    ASSERT_TRUE(UntilLocked());
    // The lock's frame is stored first, so frame f is found at index f - 1.
    std::vector<int> pictures{Picture()};
    std::vector<bool> shotBools{ShotBool()};
    for (int f = 2; f <= 33; ++f) {
        t.Run(1, kDt);
        pictures.push_back(Picture());
        shotBools.push_back(ShotBool());
    }
    // Frame 1 to 10 Target, 11 Shot, 12 to 30 Off (reload 19 down to 1), 31 keeps Off, 32 Shot.
    for (int f = 1; f <= 33; ++f) {
        // The conditions are tried from left to right: 2 up to frame 10, 3 in the two shot frames,
        // otherwise 4. The animator's bool has to be true for exactly the frames with picture 3,
        // so it is dropped again one frame after each shot.
        const int want = f <= 10 ? 2 : f == 11 || f == 32 ? 3 : 4;
        EXPECT_EQ(pictures[f - 1], want) << "frame " << f;
        EXPECT_EQ(shotBools[f - 1], want == 3) << "frame " << f;
    }
    Away("Target");
    // Two frames leave time for the exit from the sight to be noticed and for the screen to
    // change.
    t.Run(2, kDt);
    EXPECT_EQ(Picture(), 1) << "searching once the target is gone";
    EXPECT_EQ(bazooka->Status, 1);
    EXPECT_FALSE(bazooka->Shoot);
    EXPECT_EQ(bazooka->timer, bazooka->setTimer);
}

TEST_F(BazookaTest, WhenOneOfTwoTargetsLeavesTheLockIsTakenAgainFromTheStart) {
    Load();
    t.Run(30, kDt);
    // Both targets stand inside the sight at different depths, so moving one away leaves the other
    // where it was.
    Into("Target", 6);
    Into("Other", 12);
    ASSERT_TRUE(UntilLocked());
    t.Run(5, kDt);
    Away("Target");
    bool released = false;
    int frames = 0;
    // Release and new lock can fall in the same frame, so Shoot may never be seen false. The loop
    // watches `timer` instead: after the lock's frame and five more it is down to 4, and a value
    // of 9 or more can only come from a reset.
    while (frames < 5 && !(released && bazooka->Shoot)) {
        t.Run(1, kDt);
        ++frames;
        released = released || bazooka->timer >= bazooka->setTimer - 1;
    }
    ASSERT_TRUE(released) << "the leaving target released the lock and timer went back to setTimer";
    ASSERT_TRUE(bazooka->Shoot) << "locked again on the one still inside";
    EXPECT_EQ(bazooka->timer, bazooka->setTimer - 1) << "a fresh countdown, one frame in";
    const std::vector<int> shots = ShotFrames(30);
    ASSERT_FALSE(shots.empty());
    // The loop stopped on the first frame of the new lock, so one is added to count that frame as
    // well.
    EXPECT_EQ(shots.front() + 1, 11) << "the 11th frame of the new lock";
}

TEST_F(BazookaTest, ALockDuringTheReloadShowsOffAtOnceAndWaitsForTheReload) {
    Load();
    t.Run(30, kDt);
    Into("Target");
    ASSERT_TRUE(UntilLocked());
    const std::vector<int> first = ShotFrames(10);
    // The tenth frame here is the 11th of the lock. The call ends right on the shot, with the
    // reload just started.
    ASSERT_EQ(first, std::vector<int>{10});
    Away("Target");
    t.Run(2, kDt);
    ASSERT_EQ(bazooka->Status, 1);
    Into("Target");
    ASSERT_TRUE(UntilLocked());
    EXPECT_EQ(Picture(), 4) << "Off in the frame of the lock: the reload is still running";
    // The reload keeps running while the bazooka searches, so the rest is read at the new lock.
    // With 15 left, for example, the 15th frame brings it to 0 and the 16th below 0, which is when
    // the rocket leaves. That is later than the fresh timer of 10 would allow.
    const float reloadLeft = bazooka->reload;
    ASSERT_GT(reloadLeft, 0);
    const std::vector<int> next = ShotFrames(30);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front(), static_cast<int>(reloadLeft) + 1) << "the first frame with reload below 0";
}

TEST_F(BazookaTest, AFrameLongerThanASecondCountsTwiceOnTheTimerButOnceOnTheReload) {
    // Shoot is set by the scene so that the timer counts with nothing in the sight. The reload
    // starts at -5, above its floor of -10, so that single steps remain visible.
    Load(R"(, "Shoot": true, "reload": -5)");
    t.Run(1, kDt);
    // This undoes what the first frame took from the timer. The reload is left alone: -5 became -6
    // in that frame and becomes -7 in the long one.
    bazooka->timer = 10;
    t.Run(1, 1.5f);
    EXPECT_EQ(bazooka->timer, 8);
    EXPECT_EQ(bazooka->reload, -7);
}

// `status` and `shoot` are written straight into the bazooka, so each state is reached without a
// target in the sight.
struct InterceptCase {
    const char* name;
    int status;
    bool shoot;
};

class BazookaInterceptTest : public BazookaTest, public ::testing::WithParamInterface<InterceptCase> {};

TEST_P(BazookaInterceptTest, AnAirDefenceRocketInTheSightIsShotDownInEveryState) {
    // The two objects carry the same tag and the same rocket component and differ in `isTrigger`
    // alone. Speed 0 keeps them where the test puts them.
    Load("", R"(, {"name": "Pvo", "tag": "PvoRoket", "position": [0, 0, -40], "components": [{"type": "BoxCollider"},
        {"type": "EnemyRoket", "fields": {"Speed": 0, "explotion": {"template": "templates/Blast.json"}}}]},
        {"name": "PvoVolume", "tag": "PvoRoket", "position": [0, 0, -40], "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true}},
        {"type": "EnemyRoket", "fields": {"Speed": 0, "explotion": {"template": "templates/Blast.json"}}}]})");
    t.Run(2, kDt);
    bazooka->Status = GetParam().status;
    bazooka->Shoot = GetParam().shoot;
    Into("Pvo");
    Into("PvoVolume", 12);
    t.Run(4, kDt);
    EXPECT_EQ(t.Find("Pvo"), nullptr) << "shot down";
    // Exactly one blast also shows that the trigger volume did not explode.
    EXPECT_EQ(Count(t.scene(), "Blast"), 1);
    // Neither effect plays on awake, so both playing means that the shot started the parent and
    // its child.
    EXPECT_TRUE(t.Get<ParticleSystem>("Bazooka/Laser")->isPlaying());
    EXPECT_TRUE(t.Get<ParticleSystem>("Bazooka/Laser/Beam")->isPlaying());
    EXPECT_NE(Live(t.scene(), "PvoVolume"), nullptr) << "a trigger volume is never shot down";
    EXPECT_EQ(bazooka->Status, GetParam().status) << "the state is kept";
    EXPECT_EQ(bazooka->Shoot, GetParam().shoot);
}

INSTANTIATE_TEST_SUITE_P(Cases, BazookaInterceptTest,
                         ::testing::Values(InterceptCase{"Searching", 1, false}, InterceptCase{"Locked", 0, true},
                                           InterceptCase{"Idle", 0, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(BazookaTest, TheCheckpointReArmsTheBazookaWhenTheHelicopterPasses) {
    Load("", R"(, {"name": "Checkpoint", "position": [30, 0, 0], "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 4]}},
        {"type": "BAZUKA_OFF", "fields": {"off_bazuka": "Bazooka"}}]},
        {"name": "Walker", "tag": "Player", "position": [0, 0, -30], "components": [{"type": "BoxCollider"}]},
        {"name": "Verto", "tag": "goal_I", "position": [0, 0, -30], "components": [{"type": "BoxCollider"}]})");
    t.Run(2, kDt);
    bazooka->Status = 0;  // idle, as a crash leaves it
    // A value different from `setTimer` is needed here, otherwise the reset checked at the end
    // could not be told from no change.
    bazooka->timer = 3;
    t.Find("Walker")->SetPosition({30, 0, 0});
    t.Run(3, kDt);
    EXPECT_EQ(bazooka->Status, 0) << "only the helicopter re-arms";
    t.Find("Verto")->SetPosition({30, 0, 0});
    t.Run(3, kDt);
    EXPECT_EQ(bazooka->Status, 1);
    EXPECT_FALSE(bazooka->Shoot);
    EXPECT_EQ(bazooka->timer, bazooka->setTimer);
    EXPECT_EQ(Picture(), 1);
}

TEST_F(BazookaTest, WithoutAScreenOrARocketTemplateItStillLocksAndCounts) {
    // The appended field repeats the key `roket` from Load's scene text, and the test relies on
    // the later null replacing the template.
    Load(R"(, "roket": null)");
    t.scene().Destroy(t.Find("Screen"));
    t.Run(30, kDt);
    Into("Target");
    ASSERT_TRUE(UntilLocked());
    // The run passes frames 11 and 32 of the lock, when rockets would be due, yet the message is
    // expected just once.
    t.Run(40, kDt);
    EXPECT_EQ(Count(t.scene(), "Shell"), 0);
    EXPECT_EQ(t.log().CountExact("BAZUKA on 'Bazooka': template 'roket' is not set; no copy made"), 1u);
    EXPECT_LT(bazooka->timer, bazooka->setTimer) << "the cadence goes on";
}

}  // namespace
