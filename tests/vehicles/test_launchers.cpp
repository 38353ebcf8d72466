// The enemy side of the rocket fight: air-defence launchers and attackers, turrets that face the
// helicopter and the volume that stops them, and the helicopter's hull.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

#include "missions/HeadUpDisplay.h"
#include "tests/missions/HudScenes.h"
#include "tests/vehicles/VehicleScenes.h"
#include "vehicles/Atak_me.h"
#include "vehicles/EnemyPvo.h"
#include "vehicles/LookAt_me.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Facings come out of floating-point rotations, so they are compared by distance. For unit vectors
// 0.001 is about 0.06 degrees.
bool Near(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) { return glm::length(a - b) < tolerance; }

// A body of the player: a capsule tagged "Player" far from everything.
std::string Body(const char* name, const char* tag = "Player") {
    // Doubled braces are fmt's escape for a literal brace; the single pairs take the arguments.
    return fmt::format(R"({{"name": "{}", "tag": "{}", "position": [0, 0, -100], "components": [{{"type": "CapsuleCollider"}}]}})",
                       name, tag);
}

// Tests build a scene from the text helpers, move bodies into and out of the 5 m trigger spheres
// with Put, and find launches by counting objects named "Shot". That template has no components,
// so shots stay in the scene and the count only grows.
class LauncherTest : public ::testing::Test {
protected:
    void Load(const std::string& objects) {
        WriteBlastTemplates(t);
        t.WriteTemplate("templates/Shot.json", R"({"object": {"name": "Shot"}})");
        ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + objects + "]}"));
        // One frame runs before a test looks at anything, so values worked out at the start, such
        // as `rocketsNum` and the turrets' facings, can be checked straight after Load.
        t.Run(1, kDt);
    }
    void Put(const char* name, const Vec3& at) { t.Find(name)->SetPosition(at); }
    // Seconds of game time until the next "Shot" appears (at most `limit`); -1 if none came.
    double UntilShot(double limit) {
        // Time is measured from the call to the end of the frame in which the shot shows, so a
        // result can be late by up to a frame. The -1 would pass a check with an upper bound
        // alone, which is why callers also set a lower one or compare with EXPECT_NEAR.
        const double start = t->time.time;
        const int before = Count(t.scene(), "Shot");
        while (t->time.time - start < limit) {
            t.Run(1, kDt);
            if (Count(t.scene(), "Shot") > before) return t->time.time - start;
        }
        return -1;
    }
    TestEngine t;
};

// A launcher at the origin with a trigger sphere of 5 m and `points` launch points.
std::string Launcher(int points, const std::string& fields) {
    // Point i stands at x = i, so a shot's x tells which point launched it. In `list` the comma
    // goes between entries, while each entry of `children` begins with one because Rail precedes
    // it. With 0 points the list is empty but still valid JSON.
    std::string list, children;
    for (int i = 0; i < points; ++i) {
        list += fmt::format(R"({}"Launcher/Point{}")", i ? ", " : "", i);
        children += fmt::format(R"(, {{"name": "Point{}", "position": [{}, 3, 0]}})", i, i);
    }
    return fmt::format(R"({{"name": "Launcher", "components": [
        {{"type": "SphereCollider", "fields": {{"isTrigger": true, "radius": 5}}}},
        {{"type": "EnemyPvo", "fields": {{"rocket": {{"template": "templates/Shot.json"}}, "roketsStartPos": [{}],
          "derectionRocketLauncher": "Launcher/Rail"{}}}}}],
       "children": [{{"name": "Rail"}}{}]}})",
                       list, fields, children);
}

struct PointsCase {
    const char* name;
    int points;
    int used;  // launch points 0 .. used - 1 are used, the others never
};

class EnemyPvoPointsTest : public LauncherTest, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(EnemyPvoPointsTest, OnlyTheFirstRocketsNumLaunchPointsAreUsed) {
    const PointsCase& c = GetParam();
    // With no reload time the launcher fires as often as it can, so the 600 frames (10 s) give all
    // the usable points a chance to come up.
    Load(Launcher(c.points, R"(, "reloadTime": 0)") + ", " + Body("Player"));
    EXPECT_EQ(t.Get<EnemyPvo>("Launcher")->rocketsNum, c.used);
    Put("Player", {2, 0, 0});
    std::set<int> used;
    for (int frame = 0; frame < 600; ++frame) {
        t.Run(1, kDt);
        used.insert(t.Get<EnemyPvo>("Launcher")->idRocket);
    }
    // A set of c.used different integers with smallest 0 and largest c.used - 1 has no gaps, so
    // the three checks together prove that precisely these indices occurred.
    EXPECT_EQ(static_cast<int>(used.size()), c.used);
    EXPECT_EQ(*used.begin(), 0);
    EXPECT_EQ(*used.rbegin(), c.used - 1);
    for (const auto& o : t.scene().objects()) {
        if (o->name == "Shot") {
            // The limit lies halfway between two points: with 3 in use, x = 2 passes under 2.5 and
            // x = 3 would not.
            EXPECT_LT(o->position().x, c.used - 0.5f) << "launched from one of the first points";
        }
    }
    // The player stands at x = 2 and the launcher at the origin, so the rail has to point along
    // +X.
    EXPECT_TRUE(Near(t.Find("Launcher/Rail")->forward(), {1, 0, 0})) << "facing the player";
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemyPvoPointsTest,
                         ::testing::Values(PointsCase{"FewerPointsThanRockets", 3, 3}, PointsCase{"MorePointsThanRockets", 10, 8}),
                         [](const auto& test) { return std::string(test.param.name); });

struct PresenceCase {
    const char* name;
    int bodies;        // colliders of the player's body in the volume
    double firstShot;  // seconds of presence
};

class EnemyPvoPresenceTest : public LauncherTest, public ::testing::WithParamInterface<PresenceCase> {};

// fireTime runs down by the physics step on each step, once for each collider of the player's
// body in the volume, and keeps its value while the player is away.
TEST_P(EnemyPvoPresenceTest, OnlyThePlayersTimeInTheVolumeCounts) {
    const PresenceCase& c = GetParam();
    Load(Launcher(1, "") + ", " + Body("Player") + ", " + Body("Arm"));
    Put("Player", {2, 0, 0});
    if (c.bodies == 2) Put("Arm", {-2, 0, 0});
    // Half of the countdown is spent here. With two colliders 0.25 s of presence takes 0.5 s off
    // `fireTime`, as much as 0.5 s does with one.
    t.RunSeconds(c.firstShot / 2, kDt);
    Put("Player", {0, 0, -100});
    Put("Arm", {0, 0, -100});
    // An absence of 3 s is longer than the whole countdown, so a timer that ran on without the
    // player would launch here.
    t.RunSeconds(3, kDt);
    EXPECT_EQ(Count(t.scene(), "Shot"), 0);
    Put("Player", {2, 0, 0});
    if (c.bodies == 2) Put("Arm", {-2, 0, 0});
    const double rest = UntilShot(2);
    // The tolerance covers about four frames, because entering, leaving and the launch are each
    // noticed only at a step or frame boundary.
    EXPECT_NEAR(rest, c.firstShot / 2, 0.07) << "the rest of the countdown";
    EXPECT_NEAR(t.Get<EnemyPvo>("Launcher")->fireTime, 30, 0.03) << "reloadTime after the launch (less the second collider's step)";
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemyPvoPresenceTest,
                         ::testing::Values(PresenceCase{"OneCollider", 1, 1.0}, PresenceCase{"TwoColliders", 2, 0.5}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LauncherTest, ALauncherWithoutLaunchPointsLaunchesNothingAndSaysSoOnce) {
    Load(Launcher(0, R"(, "reloadTime": 0.5)") + ", " + Body("Player"));
    Put("Player", {2, 0, 0});
    // The run outlasts the first countdown and several reloads of 0.5 s, so the single message
    // checked below is not simply the result of a single attempt.
    t.RunSeconds(3, kDt);
    EXPECT_EQ(Count(t.scene(), "Shot"), 0);
    EXPECT_EQ(t.log().CountExact("EnemyPvo on 'Launcher': 'roketsStartPos' has no launch point; nothing launched"), 1u);
}

// --- Atak_me ------------------------------------------------------------------------------------

std::string Attacker(const std::string& fields) {
    // A turn of 90 degrees about Y makes the attacker face +X, a direction that an unrotated shot
    // would not have.
    return R"({"name": "Attacker", "rotation": [0, 90, 0], "components": [
        {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 5}},
        {"type": "Atak_me", "fields": {"roket_ATAK": {"template": "templates/Shot.json"})" + fields + "}}]}";
}

TEST_F(LauncherTest, AnAttackerFiresTenSecondsAfterTheFirstEngagementThenAtRandom) {
    Load(Attacker(R"(, "SetTimer_rand": 4)") + ", " + Body("Player"));
    auto* attacker = t.Get<Atak_me>("Attacker");
    // Status is 1 while the attacker waits for a target and 0 while it is engaged, when Shoot is
    // true as well.
    EXPECT_EQ(attacker->Status, 1);
    Put("Player", {2, 0, 0});
    const double first = UntilShot(12);
    EXPECT_NEAR(first, 10, 0.1);
    EXPECT_EQ(attacker->Status, 0);
    EXPECT_TRUE(attacker->Shoot);
    const GameObject* shot = t.Find("Shot");
    EXPECT_TRUE(Near(shot->forward(), {1, 0, 0})) << "from the attacker's position and rotation";
    for (int i = 0; i < 5; ++i) {
        // Each call starts in the frame where the previous shot was seen, so the result is the gap
        // between two shots. The margin of 0.02 s is slightly more than one frame.
        const double gap = UntilShot(5);
        EXPECT_GE(gap, 1 - 0.02) << "shot " << i + 2;
        EXPECT_LE(gap, 4 + 0.02) << "shot " << i + 2;
    }
}

TEST_F(LauncherTest, AnAttackerWhoseTargetComesBackAtOnceWaitsARandomDelayNotTheFirstTen) {
    Load(Attacker(R"(, "SetTimer_rand": 3)") + ", " + Body("Verto", "goal_I"));
    auto* attacker = t.Get<Atak_me>("Attacker");
    Put("Verto", {2, 0, 0});
    // Two seconds use up only part of the first ten. If the remaining 8 s were kept when the
    // target left, UntilShot(5) below would return -1 and fail the lower bound.
    t.RunSeconds(2, kDt);
    ASSERT_TRUE(attacker->Shoot);
    Put("Verto", {0, 0, -100});
    t.Run(3, kDt);
    EXPECT_FALSE(attacker->Shoot);
    EXPECT_EQ(attacker->Status, 1);
    EXPECT_GE(attacker->Timer, 1);
    EXPECT_LE(attacker->Timer, 3);
    Put("Verto", {2, 0, 0});
    const double shot = UntilShot(5);
    EXPECT_GT(shot, 0.5);
    EXPECT_LT(shot, 3.1) << "a delay of 1 to 3 s, not 10";
}

// Either leaving stops the firing and draws a new delay; the one still inside engages the
// attacker again (in the same step here, as its pair is reported after the leaving one).
TEST_F(LauncherTest, WhenOneOfThePlayerAndTheHelicopterLeavesTheOtherKeepsItEngagedWithANewDelay) {
    Load(Attacker(R"(, "SetTimer_rand": 3)") + ", " + Body("Player") + ", " + Body("Verto", "goal_I"));
    auto* attacker = t.Get<Atak_me>("Attacker");
    Put("Player", {2, 0, 0});
    Put("Verto", {-2, 0, 0});
    t.RunSeconds(0.5, kDt);
    ASSERT_TRUE(attacker->Shoot);
    // About 9.5 s are left at this point, so a value of 3 or less after the player leaves can only
    // be a newly drawn delay.
    ASSERT_GT(attacker->Timer, 9) << "the first 10 s running down";
    // Only the player goes, and the helicopter stays at x = -2. The three frames let the exit and
    // the new engagement both happen before the fields are read.
    Put("Player", {0, 0, -100});
    t.Run(3, kDt);
    EXPECT_LE(attacker->Timer, 3) << "a new delay of 1 to 3 s";
    EXPECT_TRUE(attacker->Shoot) << "the helicopter is still inside";
    EXPECT_EQ(attacker->Status, 0);
    const double shot = UntilShot(4);
    EXPECT_GT(shot, 0.5);
    EXPECT_LT(shot, 3.1);
}

TEST_F(LauncherTest, RandomDelaysStayBetweenOneAndTheBound) {
    Load(Attacker(R"(, "SetTimer_rand": 2.5)"));
    auto* attacker = t.Get<Atak_me>("Attacker");
    // The delays are random, so the bounds are checked over 50 draws of each kind. SetTimer_fuc
    // has to return the very value it leaves in Timer; for Random_shoot_time only the range is
    // checked.
    for (int i = 0; i < 50; ++i) {
        const float stored = attacker->SetTimer_fuc();
        EXPECT_EQ(stored, attacker->Timer);
        const float loose = attacker->Random_shoot_time();
        for (float v : {stored, loose}) {
            EXPECT_GE(v, 1);
            EXPECT_LE(v, 2.5f);
        }
    }
}

// --- LookAt_me, PVO_off -------------------------------------------------------------------------

TEST_F(LauncherTest, TurretsFaceTheirHelicopterUntilTheStopVolumeIsEntered) {
    // `target_num` picks from the objects tagged "goal_I" in scene order, so Verto is 0 and Other
    // is 1, and Verto has to stay first in this text. Turret3 asks for index 2, which does not
    // exist. PVO2 is null to show that an empty slot does not keep PVO1 from being stopped.
    Load(R"({"name": "Verto", "tag": "goal_I", "position": [10, 0, 0]},
        {"name": "Other", "tag": "goal_I", "position": [0, 0, -10]},
        {"name": "Turret1", "components": [{"type": "LookAt_me"}]},
        {"name": "Turret2", "components": [{"type": "LookAt_me", "fields": {"target_num": 1}}]},
        {"name": "Turret3", "components": [{"type": "LookAt_me", "fields": {"target_num": 2}}]},
        {"name": "Stop", "position": [0, 0, 50], "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
          {"type": "PVO_off", "fields": {"PVO1": "Turret1", "PVO2": null}}]}, )" + Body("Player"));
    EXPECT_TRUE(Near(t.Find("Turret1")->forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(t.Find("Turret2")->forward(), {0, 0, -1})) << "the second helicopter found";
    EXPECT_TRUE(Near(t.Find("Turret3")->forward(), {0, 0, 1})) << "an index past the list keeps the facing";
    t.Find("Verto")->SetPosition({0, 0, 10});
    t.Run(1, kDt);
    EXPECT_TRUE(Near(t.Find("Turret1")->forward(), {0, 0, 1})) << "it follows";
    Put("Player", {0, 0, 50});
    t.Run(3, kDt);
    EXPECT_FALSE(t.Get<LookAt_me>("Turret1")->enabled());
    // Verto moves to the opposite side, so a turret that still followed would now face -X.
    t.Find("Verto")->SetPosition({-10, 0, 0});
    t.Run(1, kDt);
    EXPECT_TRUE(Near(t.Find("Turret1")->forward(), {0, 0, 1})) << "stopped with its last facing";
    EXPECT_TRUE(t.Get<LookAt_me>("Turret2")->enabled()) << "not listed";
    // Turret2 aims at Other, so losing the first helicopter must not turn it.
    t.scene().Destroy(t.Find("Verto"));
    t.Run(2, kDt);
    EXPECT_TRUE(Near(t.Find("Turret2")->forward(), {0, 0, -1}));
}

// --- VertoDamage --------------------------------------------------------------------------------

std::string Hull() {
    // The trigger box reaches from z = -4 to 4, so a rocket put at z = 1 is inside it, while those
    // waiting at 30 and beyond are not.
    return R"({"name": "Hull", "tag": "goal_I", "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 8]}}, {"type": "VertoDamage"}]})";
}

// Without `withRocket` the object keeps its tag and collider but has no EnemyRoket, which
// separates a check of the tag from a check of the component.
std::string PvoRocket(const char* name, float z, bool withRocket = true) {
    return fmt::format(R"({{"name": "{}", "tag": "PvoRoket", "position": [0, 0, {}], "components": [
        {{"type": "BoxCollider", "fields": {{"size": [0.3, 0.3, 1]}}}}{}]}})",
                       name, z,
                       withRocket ? R"(, {"type": "EnemyRoket", "fields": {"Speed": 0, "explotion": {"template": "templates/Blast.json"}}})" : "");
}

TEST_F(LauncherTest, EachRocketThatReachesTheHullCostsOneHitAndExplodes) {
    Load(HudObjects() + ", " + Hull() + ", " + PvoRocket("R1", 30) + ", " + PvoRocket("R2", 40) + ", " +
         PvoRocket("Dud", 50, false));
    // The rockets arrive one after the other, each gone before the next is moved, so two hits
    // cannot merge into one.
    for (const char* rocket : {"R1", "R2"}) {
        Put(rocket, {0, 0, 1});
        t.Run(4, kDt);
        EXPECT_EQ(t.Find(rocket), nullptr) << rocket;
    }
    EXPECT_EQ(t.Get<HeadUpDisplay>("UI")->HP, 100);
    EXPECT_EQ(Count(t.scene(), "Blast"), 2);
    Put("Dud", {0, 0, 1});
    // The dud stays inside the hull for ten frames, and the message still has to appear only once.
    t.Run(10, kDt);
    EXPECT_EQ(t.Get<HeadUpDisplay>("UI")->HP, 100) << "no EnemyRoket, no hit";
    EXPECT_EQ(t.log().CountExact("VertoDamage on 'Hull': 'Dud' is tagged \"PvoRoket\" but carries no EnemyRoket; no hit"), 1u);
}

TEST_F(LauncherTest, WithoutADisplayTheHullStillBlowsRocketsUp) {
    // HudObjects is left out on purpose, so the hull finds no display to charge the hit to. The
    // rocket still has to disappear and leave its blast.
    Load(Hull() + ", " + PvoRocket("R1", 30));
    Put("R1", {0, 0, 1});
    t.Run(4, kDt);
    EXPECT_EQ(t.Find("R1"), nullptr);
    EXPECT_EQ(Count(t.scene(), "Blast"), 1);
}

}  // namespace
