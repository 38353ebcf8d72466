// Zombie: the attack timer from the moment the sight ray meets the player, a period that the
// StartStage ticks leave alone, hits and death, the ragdoll's fall, freeze and removal, the
// animation variants, turning with auto-braking off, and content that is missing.

#include <gtest/gtest.h>

#include <vector>

#include "enemies/Zombie.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/enemies/EnemyScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

class ZombieTest : public ::testing::Test {
protected:
    ZombieTest() { WriteEnemyContent(t); }
    Zombie* zombie(const char* name = "Zombie") { return t.Get<Zombie>(name); }
    TestEngine t;
};

// The zombie stands 1.6 m in front of the player, facing it: its sight ray meets the player in
// its first frame.
std::string FacingPlayer(const std::string& fields = "", bool navmesh = true) {
    return EnemyScene(PlayerAt("[0, 0, 1.6]") + ", " + EnemyAt("Zombie", "Zombie", "[0, 0, 0]", 0, fields), navmesh);
}

TEST_F(ZombieTest, AttacksTenSecondsAfterItsRayMetThePlayerThenKeepsItsPeriod) {
    // Regeneration is stopped after the first frame, in which the ray met the player; so the
    // frames in which health falls are the attacks.
    ASSERT_TRUE(LoadWithoutRegeneration(t, FacingPlayer()));
    EXPECT_TRUE(zombie()->shot);
    EXPECT_EQ(Stage(t, "Zombie"), 2);
    EXPECT_TRUE(t.Get<NavMeshAgent>("Zombie")->isStopped);

    std::vector<int> attackFrames;
    float health = PlayerHealth(t);
    for (int frame = 2; frame <= 31 * kFramesPerSecond; ++frame) {
        t.Run(1, kEnemyDt);
        if (PlayerHealth(t) != health) {
            EXPECT_FLOAT_EQ(health - PlayerHealth(t), 10) << "frame " << frame;
            attackFrames.push_back(frame);
            health = PlayerHealth(t);
        }
    }
    // 10 s after the first frame, then every 10 s: the StartStage ticks (every 2 s from 5 s)
    // do not shorten the period while the countdown runs.
    EXPECT_EQ(attackFrames, (std::vector<int>{10 * kFramesPerSecond, 20 * kFramesPerSecond, 30 * kFramesPerSecond}));
    EXPECT_FLOAT_EQ(zombie()->attackPeriod(), 10);
    EXPECT_TRUE(zombie()->shot) << "only death ends the attack";
}

TEST_F(ZombieTest, NeverAttacksWhenItsRayNeverMeetsThePlayer) {
    // Beside the player, facing past it, held still (no mesh to walk on).
    ASSERT_TRUE(LoadWithoutRegeneration(
        t, EnemyScene(PlayerAt("[1, 0, 0]") + ", " + EnemyAt("Zombie", "Zombie", "[0, 0, 0]", 0), false)));
    t.Run(12 * kFramesPerSecond, kEnemyDt);
    EXPECT_FALSE(zombie()->shot);
    EXPECT_FLOAT_EQ(PlayerHealth(t), 100);
}

TEST_F(ZombieTest, HitsTakeHealthAndExactlyZeroKills) {
    struct Case {
        float hp;
        std::vector<float> hits;
        int deadAfterHit;  // index of the hit that kills, -1: survives
    };
    const std::vector<Case> cases = {
        {30, {10, 10, 10}, 2},  // the third hit takes it to exactly 0
        {30, {29.5f, 0.5f}, 1},
        {30, {100}, 0},         // beyond 0 is 0
        {30, {29}, -1},
        {0, {0}, 0},            // a zombie made with no health dies on its first hit
    };
    for (const Case& c : cases) {
        TestEngine fresh;
        WriteEnemyContent(fresh);
        ASSERT_TRUE(fresh.LoadScene(EnemyScene(PlayerAt("[0, 0, 10]") + ", " +
                                               EnemyAt("Zombie", "Zombie", "[0, 0, 0]", 180, fmt::format("\"hp\": {}", c.hp)))));
        fresh.Run(1, kEnemyDt);
        auto* z = fresh.Get<Zombie>("Zombie");
        for (size_t i = 0; i < c.hits.size(); ++i) {
            z->Damage(c.hits[i]);
            const bool shouldBeDead = c.deadAfterHit >= 0 && static_cast<int>(i) >= c.deadAfterHit;
            EXPECT_EQ(z->isDead(), shouldBeDead) << "hp " << c.hp << ", hit " << i;
            EXPECT_EQ(fresh.Find("Zombie")->tag, shouldBeDead ? "Untagged" : "goal");
        }
        EXPECT_GE(z->health()->GetHp(), 0);
    }
}

TEST_F(ZombieTest, DiesAsARagdollThatFreezesAtFourSecondsAndGoesAtTwenty) {
    ASSERT_TRUE(LoadWithoutRegeneration(t, FacingPlayer()));
    GameObject* self = t.Find("Zombie");
    GameObject* hips = t.Find("Zombie/Hips");
    auto* hipsBody = hips->GetComponent<Rigidbody>();
    EXPECT_TRUE(hipsBody->isKinematic) << "alive, the animation drives the body";
    const float standingHeight = hips->position().y;
    const int stageBefore = Stage(t, "Zombie");

    zombie()->Damage(30);
    EXPECT_EQ(self->tag, "Untagged");
    EXPECT_FALSE(zombie()->shot);
    EXPECT_FALSE(self->GetComponent<BoxCollider>()->enabled()) << "the gun's collider goes at once";
    EXPECT_FALSE(self->GetComponent<NavMeshAgent>()->enabled());
    EXPECT_FALSE(self->GetComponent<NavMeshObstacle>()->enabled());
    EXPECT_FALSE(self->GetComponent<Animator>()->enabled());
    EXPECT_EQ(Stage(t, "Zombie"), stageBefore) << "death leaves Stage alone";
    for (Rigidbody* bone : self->GetComponentsInChildren<Rigidbody>()) EXPECT_FALSE(bone->isKinematic);
    EXPECT_EQ(zombie()->bones.size(), 2u);
    EXPECT_TRUE(self->GetComponent<AudioSource>()->isPlaying()) << "the death sound";

    // Falling for 4 seconds: bodies free, their colliders on.
    t.Run(4 * kFramesPerSecond - 2, kEnemyDt);
    EXPECT_LT(hips->position().y, standingHeight - 0.3f) << "the body fell";
    EXPECT_FALSE(hipsBody->isKinematic);
    EXPECT_TRUE(t.Find("Zombie/Hips/Head")->GetComponent<Collider>()->enabled());

    // Frozen where it lies, every collider and the audio source off.
    t.Run(4, kEnemyDt);
    for (Rigidbody* bone : self->GetComponentsInChildren<Rigidbody>()) EXPECT_TRUE(bone->isKinematic);
    for (Collider* c : self->GetComponentsInChildren<Collider>()) EXPECT_FALSE(c->enabled()) << c->gameObject().name;
    EXPECT_FALSE(self->GetComponent<AudioSource>()->enabled());
    const Vec3 lying = hips->position();
    t.Run(2 * kFramesPerSecond, kEnemyDt);
    EXPECT_EQ(hips->position(), lying);

    // A second lethal hit only bleeds.
    auto* blood = t.Find("Zombie/Blood")->GetComponent<ParticleSystem>();
    blood->Stop();
    zombie()->Damage(30);
    EXPECT_TRUE(blood->isPlaying());
    EXPECT_EQ(self->tag, "Untagged");

    // Gone 20 seconds after death (6 s have passed).
    t.Run(14 * kFramesPerSecond - 4, kEnemyDt);
    EXPECT_NE(t.Find("Zombie"), nullptr);
    t.Run(5, kEnemyDt);
    EXPECT_EQ(t.Find("Zombie"), nullptr);
    EXPECT_FLOAT_EQ(PlayerHealth(t), 100) << "a dead zombie never attacks";
}

TEST_F(ZombieTest, SecondAnimationVariantRunsFaster) {
    // With one entry the agent keeps its speeds; with two, entry 1 always comes with 2 m/s and
    // 200 degrees per second. Seeds until both entries have been drawn (at most 12).
    const std::string two = R"("animatorControllers": ["animators/enemy.json", "animators/enemy_fast.json"])";
    int drawnFast = 0, drawnSlow = 0;
    for (uint64_t seed = 1; seed <= 12 && (drawnFast == 0 || drawnSlow == 0); ++seed) {
        for (bool twoVariants : {false, true}) {
            TestEngine fresh(seed);
            WriteEnemyContent(fresh);
            ASSERT_TRUE(fresh.LoadScene(EnemyScene(PlayerAt("[0, 0, 10]") + ", " +
                                                   EnemyAt("Zombie", "Zombie", "[0, 0, 0]", 0, twoVariants ? two : ""))));
            fresh.Run(1, kEnemyDt);
            auto* agent = fresh.Get<NavMeshAgent>("Zombie");
            const bool fast = fresh.Get<Animator>("Zombie")->runtimeAnimatorController.path == "animators/enemy_fast.json";
            EXPECT_FLOAT_EQ(agent->speed, fast ? 2.0f : 1.5f) << "seed " << seed;
            EXPECT_FLOAT_EQ(agent->angularSpeed, fast ? 200.0f : 120.0f) << "seed " << seed;
            if (twoVariants) {
                (fast ? drawnFast : drawnSlow)++;
            } else {
                EXPECT_FALSE(fast) << "one entry: always entry 0";
            }
        }
    }
    EXPECT_GT(drawnFast, 0);
    EXPECT_GT(drawnSlow, 0);
}

TEST_F(ZombieTest, ChasesThePlayerAndTurnsToItOnlyWithAutoBrakingOff) {
    // On the mesh, the zombie walks to the player's position and stops when its ray meets it.
    ASSERT_TRUE(LoadWithoutRegeneration(t, EnemyScene(PlayerAt("[0, 0, 8]") + ", " + EnemyAt("Zombie", "Zombie", "[0, 0, 0]"))));
    EXPECT_EQ(Stage(t, "Zombie"), 1);
    t.Run(8 * kFramesPerSecond, kEnemyDt);
    EXPECT_TRUE(zombie()->shot);
    const float gap = t.Find("Player")->position().z - t.Find("Zombie")->position().z;
    EXPECT_GT(gap, 0.5f);
    EXPECT_LT(gap, 2.5f) << "it stops where its 2 m ray meets the player";
    EXPECT_EQ(t.log().CountExact("LookAt"), 0u) << "auto-braking on: no turning, no line";

    // Off the mesh and with auto-braking off, it turns to the player lowered by 1.5 each frame.
    TestEngine off;
    WriteEnemyContent(off);
    ASSERT_TRUE(off.LoadScene(EnemyScene(PlayerAt("[0, 0, 5]") + ", " + EnemyAt("Zombie", "Zombie", "[3, 0, 0]", 90), false)));
    off.Get<NavMeshAgent>("Zombie")->autoBraking = false;
    off.Run(10, kEnemyDt);
    const Vec3 expected = glm::normalize(Vec3(0, -1.5f, 5) - Vec3(3, 0, 0));
    EXPECT_LT(glm::length(off.Find("Zombie")->forward() - expected), 1e-4f);
    EXPECT_EQ(off.log().CountExact("LookAt"), 10u);
}

TEST_F(ZombieTest, StandsStillWithoutAPlayer) {
    ASSERT_TRUE(t.LoadScene(EnemyScene(EnemyAt("Zombie", "Zombie", "[2, 0, 2]"))));
    t.Run(1, kEnemyDt);
    const Vec3 start = t.Find("Zombie")->position();
    t.Run(8 * kFramesPerSecond, kEnemyDt);  // through a few StartStage ticks
    EXPECT_LT(glm::length(t.Find("Zombie")->position() - start), 0.05f);
    EXPECT_EQ(Stage(t, "Zombie"), 1);
    for (const auto& line : t.log().Captured()) EXPECT_EQ(line.find("Zombie."), std::string::npos) << line;
}

TEST_F(ZombieTest, MissingContentIsReportedAndStopsOnlyTheStepThatNeedsIt) {
    // No animation variant: the start stops before the chase is scheduled; the zombie can still
    // be hit and killed.
    ASSERT_TRUE(t.LoadScene(EnemyScene(PlayerAt("[0, 0, 10]") + ", " +
                                       EnemyAt("Zombie", "Zombie", "[0, 0, 0]", 0, R"("animatorControllers": [])"))));
    t.Run(6 * kFramesPerSecond, kEnemyDt);
    EXPECT_TRUE(t.log().Contains("MissingReference in Zombie.Start on 'Zombie'"));
    EXPECT_FALSE(zombie()->IsInvoking("StartStage"));
    zombie()->Damage(30);
    EXPECT_TRUE(zombie()->isDead());

    // No blood effect: the hit is counted but the zombie does not die (the step before death fails).
    TestEngine noBlood;
    WriteEnemyContent(noBlood);
    ASSERT_TRUE(noBlood.LoadScene(EnemyScene(PlayerAt("[0, 0, 10]") + ", " +
                                             EnemyAt("Zombie", "Zombie", "[0, 0, 0]", 0, R"("psBlood": null)"))));
    noBlood.Run(1, kEnemyDt);
    auto* z = noBlood.Get<Zombie>("Zombie");
    EXPECT_THROW(z->Damage(30), MissingReference);
    EXPECT_FLOAT_EQ(z->health()->GetHp(), 0);
    EXPECT_FALSE(z->isDead());

    // A "Player" without a PlayerController: each attack reports it, nothing else breaks.
    TestEngine noController;
    WriteEnemyContent(noController);
    ASSERT_TRUE(noController.LoadScene(EnemyScene(R"({"name": "Player", "tag": "Player", "layer": 11, "position": [0, 0, 1.6],
        "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 2, "center": [0, 1, 0]}}]}, )" +
                                                  EnemyAt("Zombie", "Zombie", "[0, 0, 0]"))));
    noController.Run(11 * kFramesPerSecond, kEnemyDt);
    EXPECT_TRUE(noController.log().Contains("has no PlayerController"));
}

}  // namespace
