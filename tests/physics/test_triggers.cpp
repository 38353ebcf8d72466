// Trigger reports through the engine: enter on the first overlapping step, stay on every later
// step, leave when the pair parts or one side is switched off, deactivated or destroyed; one
// report per collider pair, to both objects; the engine's exact contact tests against Bullet's.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include <fmt/format.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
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

namespace {

// The distance between two colliders found with nothing but ClosestPoint: projecting back and
// forth between two convex shapes closes on their nearest points (on a common point when they
// overlap), slowly where their near sides lie almost parallel.
float Gap(const Collider& a, const Collider& b) {
    Vec3 p = a.bounds().center(), q = p;
    for (int i = 0; i < 50000; ++i) {
        q = b.ClosestPoint(p);
        const Vec3 next = a.ClosestPoint(q);
        const bool settled = glm::length(next - p) < 1e-8f;
        p = next;
        if (settled) break;
    }
    return glm::length(p - q);
}

// Trigger contacts between boxes, spheres and capsules are tested by the engine's own exact
// code. On random scenes stepped with their solids thrown about at random, every volume must be
// reported touching exactly what lies within a millimetre of it (pairs within 3 mm of that edge
// are left out), and nearly always what Bullet's general contact tests report on a copy of the
// scene (those see a box's corners rounded by its margin, a few centimetres at most).
TEST(TriggerContacts, ExactShapeTestsReportWhatLiesWithinAMillimetre) {
    RegisterPhysicsProbes();
    std::mt19937 rng(11);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto vec = [&](float a, float b) { return fmt::format("[{:.3f}, {:.3f}, {:.3f}]", uniform(a, b), uniform(a, b), uniform(a, b)); };
    auto shape = [&](int i, bool trigger) {
        const std::string flag = trigger ? R"("isTrigger": true, )" : "";
        switch (i % 3) {
            case 0: return fmt::format(R"({{"type": "BoxCollider", "fields": {{{}"size": {}}}}})", flag, vec(0.2f, 2));
            case 1: return fmt::format(R"({{"type": "SphereCollider", "fields": {{{}"radius": {:.3f}}}}})", flag, uniform(0.1f, 1));
            default:
                return fmt::format(R"({{"type": "CapsuleCollider", "fields": {{{}"radius": {:.3f}, "height": {:.3f}}}}})", flag,
                                   uniform(0.1f, 0.5f), uniform(0, 2.5f));
        }
    };
    constexpr int kVolumes = 9, kSolids = 18;
    int touching = 0, pairs = 0, agreeing = 0;
    for (int scene = 0; scene < 4; ++scene) {
        std::string objects;
        for (int i = 0; i < kVolumes; ++i)
            objects += fmt::format(R"({}{{"name": "V{}", "position": {}, "rotation": {}, "components": [{}, {{"type": "TriggerProbe"}}]}})",
                                   i ? ", " : "", i, vec(-4, 4), vec(-180, 180), shape(i, true));
        for (int i = 0; i < kSolids; ++i)
            objects += fmt::format(R"(, {{"name": "S{}", "position": {}, "rotation": {}, "scale": {}, "components": [{}]}})", i,
                                   vec(-5, 5), vec(-180, 180), i % 2 ? vec(0.5f, 1.5f) : "[1, 1, 1]", shape(i, false));
        const std::string text = R"({"objects": [)" + objects + "]}";
        TestEngine exact, general;
        ASSERT_TRUE(exact.LoadScene(text));
        ASSERT_TRUE(general.LoadScene(text));
        PhysicsWorld::Of(general.scene())->generalShapeTests = true;
        std::vector<const Collider*> others;
        for (int i = 0; i < kVolumes; ++i) others.push_back(exact.Get<Collider>(fmt::format("V{}", i)));
        for (int i = 0; i < kSolids; ++i) others.push_back(exact.Get<Collider>(fmt::format("S{}", i)));
        for (int step = 0; step < 40; ++step) {
            for (int i = 0; i < kSolids; ++i) {
                const Vec3 to(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
                const Quat turn = EulerDegrees(Vec3(uniform(-180, 180), uniform(-180, 180), uniform(-180, 180)));
                for (TestEngine* t : {&exact, &general}) t->Find(fmt::format("S{}", i))->SetPositionAndRotation(to, turn);
            }
            exact.Run(1, 0.02f);
            general.Run(1, 0.02f);
            for (int v = 0; v < kVolumes; ++v) {
                // What the volume is touching this step: its enter and stay reports.
                auto touched = [&](TestEngine& t) {
                    const TriggerProbe& probe = *t.Get<TriggerProbe>(fmt::format("V{}", v));
                    std::set<std::string> names;
                    for (const std::string& r : probe.At(probe.steps))
                        if (r.rfind("Exit", 0) != 0) names.insert(r.substr(r.find(' ') + 1, r.find('#') - r.find(' ') - 1));
                    return names;
                };
                const std::set<std::string> mine = touched(exact), theirs = touched(general);
                const Collider& volume = *others[v];
                for (const Collider* other : others) {
                    if (other == &volume) continue;
                    const std::string& name = other->gameObject().name;
                    ++pairs;
                    agreeing += mine.count(name) == theirs.count(name);
                    const float gap = Gap(volume, *other);
                    if (gap > 1e-5f && std::abs(gap - 1e-3f) < 3e-3f) continue;
                    EXPECT_EQ(mine.count(name) == 1, gap <= 1e-3f)
                        << "scene " << scene << " step " << step << ": V" << v << " and " << name << " are " << gap << " m apart";
                    touching += gap <= 1e-3f;
                }
            }
        }
    }
    EXPECT_GT(touching, 200);  // enough meet to test something
    EXPECT_GT(agreeing, pairs * 97 / 100) << agreeing << " of " << pairs;
}

}  // namespace
