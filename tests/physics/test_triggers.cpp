// Trigger reports through the engine: enter on the first overlapping step, stay on every later
// step, leave when the pair parts or one side is switched off, deactivated or destroyed; one
// report per collider pair, to both objects.

#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/physics/PhysicsProbes.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

using Lines = std::vector<std::string>;

// A 2 m trigger volume at the origin and a body outside it with `bodyColliders` box colliders.
class TriggerTest : public ::testing::Test {
protected:
    TriggerTest() { RegisterPhysicsProbes(); }
    void Load(const std::string& bodyColliders = R"({"type": "BoxCollider"})", const std::string& volumeProbe = "{}") {
        ASSERT_TRUE(t.LoadScene(R"({"objects": [
            {"name": "Volume", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2]}},
                                              {"type": "TriggerProbe", "fields": )" + volumeProbe + R"(}]},
            {"name": "Body", "position": [10, 0, 0], "components": [)" + bodyColliders + R"(, {"type": "TriggerProbe"}]}
        ]})"));
        volume = t.Get<TriggerProbe>("Volume");
        body = t.Get<TriggerProbe>("Body");
    }
    // One frame of exactly one physics step.
    void Step() { t.Run(1, 0.02f); }
    TestEngine t;
    TriggerProbe* volume = nullptr;
    TriggerProbe* body = nullptr;
};

TEST_F(TriggerTest, EnterThenStayEachStepThenLeave) {
    Load();
    Step();
    EXPECT_TRUE(volume->reports.empty());
    t.Find("Body")->SetPosition(Vec3(1.2f, 0, 0));  // overlaps by 0.3 m
    Step();
    // The step of entry reports enter only, to both sides, each with the other collider.
    EXPECT_EQ(volume->At(2), (Lines{"Enter Body#1 solid"}));
    EXPECT_EQ(body->At(2), (Lines{"Enter Volume#1 trigger"}));
    Step();
    Step();
    EXPECT_EQ(volume->At(3), (Lines{"Stay Body#1 solid"}));
    EXPECT_EQ(volume->At(4), (Lines{"Stay Body#1 solid"}));
    EXPECT_EQ(body->At(4), (Lines{"Stay Volume#1 trigger"}));
    // Touching faces still count; one millimetre apart does not.
    t.Find("Body")->SetPosition(Vec3(1.5f, 0, 0));
    Step();
    EXPECT_EQ(volume->At(5), (Lines{"Stay Body#1 solid"}));
    t.Find("Body")->SetPosition(Vec3(1.52f, 0, 0));
    Step();
    EXPECT_EQ(volume->At(6), (Lines{"Exit Body#1 solid"}));
    EXPECT_EQ(body->At(6), (Lines{"Exit Volume#1 trigger"}));
    Step();
    EXPECT_TRUE(volume->At(7).empty());
    EXPECT_EQ(volume->reports.size(), 5u);
    EXPECT_EQ(t.scene().GetSystem<PhysicsWorld>()->triggerPairCount(), 0u);
}

TEST_F(TriggerTest, TwoCollidersOnOneBodyGiveOneReportEachPerStep) {
    Load(R"({"type": "BoxCollider"}, {"type": "SphereCollider", "fields": {"center": [0, 0.5, 0]}})");
    t.Find("Body")->SetPosition(Vec3(0.5f, 0, 0));
    Step();
    Step();
    Step();
    EXPECT_EQ(volume->At(1), (Lines{"Enter Body#1 solid", "Enter Body#2 solid"}));
    EXPECT_EQ(volume->At(2), (Lines{"Stay Body#1 solid", "Stay Body#2 solid"}));
    EXPECT_EQ(volume->At(3), (Lines{"Stay Body#1 solid", "Stay Body#2 solid"}));
    // The body hears of the volume once per pair too.
    EXPECT_EQ(body->At(3), (Lines{"Stay Volume#1 trigger", "Stay Volume#1 trigger"}));
    EXPECT_EQ(t.scene().GetSystem<PhysicsWorld>()->reportsLastStep(), 2u);
}

TEST_F(TriggerTest, SwitchingOffDeactivatingOrDestroyingEndsTheContactAtOnce) {
    struct Case {
        const char* name;
        std::function<void(TestEngine&)> end;
        std::function<void(TestEngine&)> restore;  // null: gone for good
    };
    const Case cases[] = {
        {"collider disabled", [](TestEngine& e) { e.Get<BoxCollider>("Body")->SetEnabled(false); },
         [](TestEngine& e) { e.Get<BoxCollider>("Body")->SetEnabled(true); }},
        {"object deactivated", [](TestEngine& e) { e.Find("Body")->SetActive(false); },
         [](TestEngine& e) { e.Find("Body")->SetActive(true); }},
        {"object destroyed", [](TestEngine& e) { e.scene().Destroy(e.Find("Body")); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load();
        t.Find("Body")->SetPosition(Vec3(0.5f, 0, 0));
        Step();
        Step();
        const Ref<TriggerProbe> bodyRef(body);
        c.end(t);
        if (!c.restore) Step();  // destruction happens at the end of that frame (which still stays)
        EXPECT_EQ(volume->Count("Exit"), 1);
        const int stays = volume->Count("Stay");
        const bool bodyStillLive = bodyRef.alive() && bodyRef->IsLive();
        Step();
        Step();
        EXPECT_EQ(volume->Count("Stay"), stays);
        EXPECT_EQ(volume->Count("Exit"), 1);
        if (bodyStillLive) {
            EXPECT_EQ(body->Count("Exit"), 1);  // a collider switched off: its object still hears
        }
        if (c.restore) {
            c.restore(t);
            Step();
            EXPECT_EQ(volume->Count("Enter"), 2);
        }
    }
}

TEST_F(TriggerTest, AHookThatSwitchesTheOtherOffGetsItsLeaveRightAfter) {
    Load(R"({"type": "BoxCollider"}, {"type": "BoxCollider", "fields": {"center": [0, 0.2, 0]}})", R"({"onEnter": "disable"})");
    t.Find("Body")->SetPosition(Vec3(0.5f, 0, 0));
    Step();
    Step();
    // Each collider, on entering, is switched off by the volume and leaves before the next report.
    EXPECT_EQ(volume->At(1), (Lines{"Enter Body#1 solid", "Exit Body#1 solid", "Enter Body#2 solid", "Exit Body#2 solid"}));
    EXPECT_TRUE(volume->At(2).empty());
}

TEST_F(TriggerTest, AnErrorInAHookIsLoggedAndTheReportsGoOn) {
    Load(R"({"type": "BoxCollider"}, {"type": "BoxCollider", "fields": {"center": [0, 0.2, 0]}})", R"({"onEnter": "throw"})");
    t.Find("Body")->SetPosition(Vec3(0.5f, 0, 0));
    Step();
    EXPECT_EQ(volume->At(1), (Lines{"Enter Body#1 solid", "Enter Body#2 solid"}));
    EXPECT_EQ(body->At(1).size(), 2u);
    EXPECT_TRUE(t.log().Contains("OnTriggerEnter"));
}

TEST_F(TriggerTest, VolumesReportEachOtherAndObjectsMovedByParents) {
    Load(R"({"type": "SphereCollider", "fields": {"isTrigger": true}})");
    GameObject* carrier = t.scene().CreateObject("Carrier");
    t.Find("Body")->SetParent(carrier);
    carrier->SetPosition(Vec3(-10, 0, 0));  // the body goes to the origin with its parent
    Step();
    EXPECT_EQ(volume->At(1), (Lines{"Enter Body#1 trigger"}));
    EXPECT_EQ(body->At(1), (Lines{"Enter Volume#1 trigger"}));
}

TEST_F(TriggerTest, CollidersOnOneObjectNeverPair) {
    Load();
    t.Find("Volume")->AddComponent<BoxCollider>();
    Step();
    Step();
    EXPECT_TRUE(volume->reports.empty());
}

TEST_F(TriggerTest, AFallingBodyPassesThroughAVolumeAndIsReportedOnTheWay) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
        {"name": "Volume", "position": [0, 4, 0], "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 1, 4]}},
                                                             {"type": "TriggerProbe"}]},
        {"name": "Crate", "position": [0, 8, 0], "components": [{"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}},
                                                            {"type": "Rigidbody"}, {"type": "TriggerProbe"}]}
    ]})"));
    volume = t.Get<TriggerProbe>("Volume");
    t.RunSeconds(3, 0.02f);
    // The volume did not hold it up: it lies on the ground, and passed through once.
    EXPECT_NEAR(t.Find("Crate")->position().y, 0.25f, 0.05f);
    EXPECT_EQ(volume->Count("Enter"), 1);
    EXPECT_EQ(volume->Count("Exit"), 1);
    EXPECT_GE(volume->Count("Stay"), 1);
    EXPECT_EQ(t.Get<TriggerProbe>("Crate")->Count("Enter"), 1);
}

TEST_F(TriggerTest, ReplacingTheSceneMakesNoReports) {
    Load();
    t.Find("Body")->SetPosition(Vec3(0.5f, 0, 0));
    Step();
    ASSERT_EQ(volume->Count("Enter"), 1);
    const int before = TriggerProbe::allReports;
    t.log().ClearCaptured();
    ASSERT_TRUE(t.LoadScene(R"({"objects": []})", "Empty"));
    Step();
    EXPECT_EQ(TriggerProbe::allReports, before);
    EXPECT_TRUE(t.log().Captured().empty());
}

}  // namespace
