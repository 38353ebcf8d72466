// The head-up display: its health and the failure sequence, the climbing point count, the
// destruction count, the finish volume, point awards from blasts and the results display.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "missions/HeadUpDisplay.h"
#include "platform/audio/AudioSource.h"
#include "platform/view/Camera.h"
#include "platform/render/TextMesh.h"
#include "tests/missions/HudScenes.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Checks the head-up display through its texts, the end screen and the scenes it asks for. Load
// registers empty "Death" and "Win" scenes and records each scene load in `loads`, so a test can
// tell which ending came and when. Hits, points and destruction are fed in by direct calls or by
// objects moved into trigger volumes. Points are not shown at once: the count climbs in steps of
// 15 over the following frames, so tests use Climb to wait for it to settle.
constexpr float kDt = 1.0f / 60.0f;

class HudTest : public ::testing::Test {
protected:
    void Load(const std::string& extraObjects = "") {
        t.AddScene("Death", R"({"objects": []})");
        t.AddScene("Win", R"({"objects": []})");
        // The hook is set before the test scene is loaded; clearing the list afterwards drops any
        // entry from that load, so only later changes of scene remain.
        t->onSceneLoaded = [this](const std::string& name) { loads.push_back(name); };
        ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + HudObjects() + extraObjects + "]}"));
        loads.clear();
        t.Run(1, kDt);
        hud = t.Get<HeadUpDisplay>("UI");
    }
    std::string Text(const char* path) { return t.Get<TextMesh>(path)->text; }
    // Runs until the shown count stops climbing; returns every count shown on the way.
    std::vector<int> Climb() {
        // A change is noticed in the count itself but read back from the text, so the list holds
        // what the player would see. A thousand frames are the limit that keeps a count that never
        // stops from hanging the test.
        std::vector<int> shown;
        for (int frames = 0; frames < 1000; ++frames) {
            const int before = hud->point;
            t.Run(1, kDt);
            // "Point: " is seven characters long, so the number starts at index 7.
            if (hud->point != before) shown.push_back(std::stoi(Text("UI/Points").substr(7)));
            if (hud->point > hud->point_stage) {
                // The climb takes a step every second frame, so four more frames leave room for
                // two steps that should not come. The caller's check of the final count would show
                // them.
                t.Run(4, kDt);
                return shown;
            }
        }
        ADD_FAILURE() << "the count never stopped";
        return shown;
    }

    TestEngine t;
    HeadUpDisplay* hud = nullptr;
    std::vector<std::string> loads;
};

// A stored difficulty scales the starting health of 150. With 0.75 that gives 112.5, and the
// display starts at 112.
struct HealthCase {
    const char* name;
    float difficulty;  // < 0: no stored difficulty
    int startHp;
    std::vector<int> shown;  // after each hit; the last one fails the mission
};

class HudHealthTest : public HudTest, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(HudHealthTest, HitsTake25AndTheHitBelow0FailsTheMission) {
    const HealthCase& c = GetParam();
    // The difficulty has to be stored before the scene loads, because the starting health is
    // already checked after the first frame.
    if (c.difficulty >= 0) t->settings().SetFloat("Difficulty", c.difficulty);
    Load();
    EXPECT_EQ(hud->HP, c.startHp);
    EXPECT_EQ(Text("UI/HP"), "HP: " + std::to_string(c.startHp));
    EXPECT_FALSE(t.Get<AudioSource>("UI")->enabled()) << "the hurt sound is off until the first hit";
    // Gives the end screen a count other than 0 to show.
    hud->fuc_destruction_point(2);
    // From 150 the sixth hit leaves exactly 0 and the mission goes on; the seventh gives -25 and
    // fails it. From 112 the fourth hit leaves 12 and the fifth gives -13.
    for (size_t hit = 0; hit < c.shown.size(); ++hit) {
        const bool last = hit + 1 == c.shown.size();
        EXPECT_NE(Text("End/Message"), "Mission failed") << "before hit " << hit + 1;
        hud->HP_fall();
        EXPECT_EQ(Text("UI/HP"), "HP: " + std::to_string(c.shown[hit]));
        EXPECT_TRUE(t.Get<AudioSource>("UI")->enabled());
        EXPECT_EQ(t.Get<Camera>("EndCamera")->enabled(), last) << "hit " << hit + 1;
        t.Run(1, kDt);
    }
    EXPECT_EQ(Text("End/Message"), "Mission failed");
    EXPECT_EQ(Text("End/Destruction"), "Destruction: 2");
    EXPECT_EQ(Text("End/Points"), "Point: " + std::to_string(hud->point));
    t.RunSeconds(2, kDt);
    hud->HP_fall();  // a further hit fails again; the first failure still ends the scene
    // With the 2 s before the second failing hit this makes about 4.9 s since the first, just
    // short of the load. If that hit restarted the wait, the load would come only after about 7 s
    // and the check after the next 0.2 s would fail.
    t.RunSeconds(2.9, kDt);
    EXPECT_TRUE(loads.empty());
    // A failure leaves the helicopter in the scene, while reaching the finish removes it.
    EXPECT_NE(t.Find("Verto"), nullptr);
    t.RunSeconds(0.2, kDt);
    EXPECT_EQ(loads, std::vector<std::string>{"Death"}) << "5 s after the failing hit";
}

INSTANTIATE_TEST_SUITE_P(Cases, HudHealthTest,
                         ::testing::Values(HealthCase{"NoDifficulty", -1, 150, {125, 100, 75, 50, 25, 0, -25}},
                                           HealthCase{"Easy", 0.75f, 112, {87, 62, 37, 12, -13}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(HudTest, TheFirstStepIsHiddenAndEveryStepIs15) {
    Load();
    // Ten frames have room for several steps, but with nothing awarded the count takes one and
    // stops at 15.
    t.Run(10, kDt);
    EXPECT_EQ(hud->point, 15) << "the first due step counts";
    EXPECT_EQ(Text("UI/Points"), "Point: 0") << "but is not shown";
    // The award is added to the 15 already counted, which makes the target 1015. The steps shown
    // run from 30 to 1020, and (1020 - 30) / 15 + 1 gives the 67 entries.
    hud->fuc_point(1000);
    const std::vector<int> shown = Climb();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 30);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i] - shown[i - 1], 15);
    EXPECT_EQ(shown.back(), 1020) << "the first multiple of 15 above 1015";
    EXPECT_EQ(shown.size(), 67u) << "a step every second frame";
}

struct AwardCase {
    const char* name;
    std::vector<int> awards;  // one per frame, starting with 15 counted; -1: wait for the climb to end
    int finalCount;
};

class HudAwardTest : public HudTest, public ::testing::WithParamInterface<AwardCase> {};

// The count stops only once it is above its target, so it overshoots by 1 to 15. One award of 100
// makes the target 115 and ends at 120. An award of 0 makes it 15, which is not above itself, so
// one more step leads to 30.
TEST_P(HudAwardTest, TheCountStopsAtTheFirstMultipleOf15AboveTheTarget) {
    Load();
    t.Run(2, kDt);
    // The expected totals are worked out from a start of 15, so the test stops here if the first
    // step has not been counted.
    ASSERT_EQ(hud->point, 15);
    for (int award : GetParam().awards) {
        if (award < 0) {
            Climb();
            continue;
        }
        // Two awards a frame apart make the target 215, so the count ends at 225. When the first
        // climb has already ended at 120, another 100 leads to 225 as well.
        hud->fuc_point(award);
        t.Run(1, kDt);
    }
    Climb();
    EXPECT_EQ(hud->point, GetParam().finalCount);
    EXPECT_EQ(Text("UI/Points"), "Point: " + std::to_string(GetParam().finalCount));
}

INSTANTIATE_TEST_SUITE_P(Cases, HudAwardTest,
                         ::testing::Values(AwardCase{"OneAward", {100}, 120}, AwardCase{"ZeroStillSteps", {0}, 30},
                                           // Both awards count: the second adds to the first's target.
                                           AwardCase{"TwoAwardsOneFrameApart", {100, 100}, 225},
                                           AwardCase{"AwardAfterTheClimb", {100, -1, 100}, 225}),
                         [](const auto& test) { return std::string(test.param.name); });

// No frame is run between a call and its check: unlike the points, this text changes within the
// call. The argument is added to the count, so 1 and then 3 show 4.
TEST_F(HudTest, DestructionCountIsRewrittenAtOnce) {
    Load();
    hud->fuc_destruction_point(1);
    EXPECT_EQ(Text("UI/Destruction"), "Destruction: 1");
    hud->fuc_destruction_point(3);
    EXPECT_EQ(Text("UI/Destruction"), "Destruction: 4");
}

// The player's body, and a finish volume and a point award around the origin.
const char* kFinish = R"(,
    {"name": "Finish", "position": [0, 0, 10], "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2]}},
      {"type": "GameOver", "fields": {"UI_canvas": "UI", "Verto": "Verto", "TheEndDotCamera": "EndCamera",
        "StringValue": "End/Message", "D_point": "End/Destruction", "P_point": "End/Points"}}]},
    {"name": "Target", "position": [10, 0, 0], "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2]}},
      {"type": "AddPoint", "fields": {"Point": 100}}]},
    {"name": "Player", "tag": "Player", "components": [{"type": "CapsuleCollider"}]},
    {"name": "Blast", "tag": "Explotion", "position": [0, 0, -10], "components": [{"type": "SphereCollider"}]},
    {"name": "Crate", "position": [0, 0, -20], "components": [{"type": "SphereCollider"}]})";

// The volume is at z 10 and reaches 1 m each way, so the player starts outside it and arrives by
// being moved.
TEST_F(HudTest, StayingInTheFinishVolumeLoadsWinOnce5SecondsAfterArrival) {
    Load(kFinish);
    t.Run(10, kDt);
    t.Find("Player")->SetPosition({0, 0, 10});
    const double arrival = t->time.time;
    t.RunSeconds(0.1, kDt);
    EXPECT_EQ(t.Find("Verto"), nullptr) << "the helicopter goes at once";
    t.RunSeconds(1, kDt);
    EXPECT_EQ(Text("End/Message"), "Mission complete");
    EXPECT_EQ(Text("End/Points"), "Point: " + std::to_string(hud->point));
    EXPECT_TRUE(t.Get<Camera>("EndCamera")->enabled());
    // By now the player has been inside for over a second of frames. The load is already on its
    // way and is counted from the arrival, not from leaving.
    t.Find("Player")->SetPosition({0, 0, 0});  // leaving does not cancel it
    while (loads.empty() && t->time.time < arrival + 6) t.Run(1, kDt);
    EXPECT_EQ(loads, std::vector<std::string>{"Win"});
    EXPECT_NEAR(t->time.time - arrival, 5.0, 0.1);
    // Half a second more would show further loads, had each frame inside the volume asked for its
    // own.
    t.Run(30, kDt);
    EXPECT_EQ(loads.size(), 1u);
}

TEST_F(HudTest, EveryBlastReachingAnAwardCounts) {
    Load(kFinish);
    t.Run(2, kDt);
    // Each object is inside the award's volume for one frame and then taken out, so the second
    // visit of the blast is a new entry. The crate has the same collider but not the tag.
    for (const char* what : {"Blast", "Crate", "Blast"}) {
        GameObject* o = t.Find(what);
        o->SetPosition({10, 0, 0});
        t.Run(1, kDt);
        o->SetPosition({0, 0, -10});
        t.Run(1, kDt);
    }
    EXPECT_EQ(hud->destruction_point, 2) << "only blasts award";
    EXPECT_EQ(Text("UI/Destruction"), "Destruction: 2");
    Climb();
    // Only a lower bound is checked: two awards of 100, plus whatever the steps of 15 add.
    EXPECT_GE(hud->point, 200);
}

TEST(LoadScore, ShowsTheStoredScoresOr0) {
    // Each round has its own engine, so the first one runs without stored scores. In the second
    // they are stored before the scene loads, ready for when the display reads them.
    for (bool stored : {false, true}) {
        TestEngine t;
        if (stored) {
            t->settings().SetInt("Point", 4500);
            t->settings().SetInt("Destruction_point", 7);
        }
        ASSERT_TRUE(t.LoadScene(R"({"objects": [
            {"name": "Score", "components": [{"type": "Load_score", "fields": {"PT_TextBox": "P", "D_TextBox": "D"}}]},
            {"name": "P", "components": [{"type": "TextMesh"}]}, {"name": "D", "components": [{"type": "TextMesh"}]}]})"));
        t.Run(1);
        EXPECT_EQ(t.Get<TextMesh>("P")->text, stored ? "Point: 4500" : "Point: 0");
        EXPECT_EQ(t.Get<TextMesh>("D")->text, stored ? "Destruction: 7" : "Destruction: 0");
    }
}

}  // namespace
