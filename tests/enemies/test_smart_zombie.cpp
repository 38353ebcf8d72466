// SmartZombie: the flight below 5000 and the removal 4 seconds after the hit that began it, no
// attack while fleeing, the attack ended by a ray that meets something else, its death, and
// turning when the player enters its trigger volume.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "enemies/SmartZombie.h"
#include "platform/physics/BoxCollider.h"
#include "tests/enemies/EnemyScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

TEST(SmartZombieTest, FleesBelow5000AndIsGoneFourSecondsAfterThatHit) {
    struct Case {
        float hp;
        std::vector<float> hits;  // one second apart
        int fleesAtHit;           // index of the hit that starts the flight
    };
    const std::vector<Case> cases = {
        {5000, {1}, 0},          // at or below 5000: the first hit
        {30, {30}, 0},           // a hit that kills also flees
        {10000, {4000, 1001}, 1},  // 6000 keeps fighting, 4999 flees
    };
    for (const Case& c : cases) {
        TestEngine t;
        WriteEnemyContent(t);
        ASSERT_TRUE(t.LoadScene(EnemyScene(PlayerAt("[0, 0, 10]") + ", " +
                                           EnemyAt("SmartZombie", "Smart", "[0, 0, -4]", 0, fmt::format("\"hp\": {}", c.hp)))));
        t.Run(kFramesPerSecond, kEnemyDt);
        auto* smart = t.Get<SmartZombie>("Smart");
        const Vec3 start = smart->startPosition();
        EXPECT_GT(t.Find("Smart")->position().z, start.z + 0.5f) << "it follows the player";
        for (size_t i = 0; i < c.hits.size(); ++i) {
            smart->Damage(c.hits[i]);
            EXPECT_FLOAT_EQ(smart->hp, smart->health()->GetHp()) << "hp mirrors the health after a hit";
            EXPECT_EQ(smart->isFleeing(), static_cast<int>(i) >= c.fleesAtHit) << "hp " << c.hp << ", hit " << i;
            if (static_cast<int>(i) < c.fleesAtHit) t.Run(kFramesPerSecond, kEnemyDt);
        }
        const Vec3 home = t.Get<NavMeshAgent>("Smart")->destination();
        if (smart->isDead()) {
            EXPECT_EQ(Stage(t, "Smart"), 3);
            t.Run(1, kEnemyDt);
            EXPECT_EQ(Stage(t, "Smart"), 1) << "every frame after death sets Stage back to 1";
            EXPECT_FALSE(t.Find("Smart")->GetComponent<BoxCollider>()->enabled());
            EXPECT_FALSE(t.Get<NavMeshAgent>("Smart")->enabled());
        } else {
            EXPECT_LT(glm::distance(Vec3(home.x, 0, home.z), Vec3(start.x, 0, start.z)), 0.3f) << "heads back home";
        }
        t.Run(4 * kFramesPerSecond - 4, kEnemyDt);
        ASSERT_NE(t.Find("Smart"), nullptr) << "hp " << c.hp;
        t.Run(5, kEnemyDt);
        EXPECT_EQ(t.Find("Smart"), nullptr) << "hp " << c.hp << ": gone 4 s after the hit";
    }
}

TEST(SmartZombieTest, AttacksWhileItsRayMeetsThePlayerButNeverWhileFleeing) {
    TestEngine t;
    WriteEnemyContent(t);
    // 2 m in front of the player, within its 3 m ray, held still (no mesh).
    ASSERT_TRUE(LoadWithoutRegeneration(
        t, EnemyScene(PlayerAt("[0, 0, 2]") + ", " + EnemyAt("SmartZombie", "Smart", "[0, 0, 0]", 0, R"("hp": 5000)"), false)));
    auto* smart = t.Get<SmartZombie>("Smart");
    EXPECT_TRUE(smart->shot);
    EXPECT_EQ(Stage(t, "Smart"), 2);
    EXPECT_GE(t.log().CountExact(" EventShot();  "), 1u);
    t.Run(10 * kFramesPerSecond - 1, kEnemyDt);
    EXPECT_FLOAT_EQ(PlayerHealth(t), 90) << "the first attack 10 s after the ray met the player";

    t.Run(9 * kFramesPerSecond, kEnemyDt);  // one second before the next attack
    smart->Damage(1);
    EXPECT_TRUE(smart->isFleeing());
    t.Run(3 * kFramesPerSecond, kEnemyDt);
    EXPECT_TRUE(smart->shot);
    EXPECT_LT(smart->targetTimeShot, 0) << "the countdown runs on below 0";
    EXPECT_FLOAT_EQ(PlayerHealth(t), 90) << "no attack while fleeing";
}

TEST(SmartZombieTest, AnAttackEndsWhenItsRayMeetsSomethingElse) {
    TestEngine t;
    WriteEnemyContent(t);
    ASSERT_TRUE(LoadWithoutRegeneration(
        t, EnemyScene(PlayerAt("[0, 0, 2]") + ", " + EnemyAt("SmartZombie", "Smart", "[0, 0, 0]") + "," +
                          R"({"name": "Post", "layer": 11, "position": [10, 0, 10], "components": [
                                {"type": "BoxCollider", "fields": {"size": [0.3, 3, 0.3], "center": [0, 1.5, 0]}}]})",
                      false)));
    EXPECT_TRUE(t.Get<SmartZombie>("Smart")->shot);
    t.Find("Post")->SetPosition(Vec3(0, 0, 0.8f));  // between it and the player
    t.Run(1, kEnemyDt);
    EXPECT_FALSE(t.Get<SmartZombie>("Smart")->shot);
    t.Run(12 * kFramesPerSecond, kEnemyDt);
    EXPECT_FLOAT_EQ(PlayerHealth(t), 100);
}

TEST(SmartZombieTest, DiesQuietlyAndTurnsWhenThePlayerEntersItsVolume) {
    TestEngine t;
    WriteEnemyContent(t);
    ASSERT_TRUE(t.LoadScene(EnemyScene(PlayerAt("[6, 0, 6]") + ", " + EnemyAt("SmartZombie", "Smart", "[0, 0, 0]", 90), false)));
    t.Run(2, kEnemyDt);
    GameObject* self = t.Find("Smart");
    EXPECT_GT(self->forward().x, 0.99f) << "held off the mesh, it has not turned";
    t.Find("Player")->SetPosition(Vec3(0, 0, 1));  // into its trigger sphere (1.2 m)
    t.Run(2, kEnemyDt);
    EXPECT_GT(self->forward().z, 0.99f) << "it turned to the player";

    auto* smart = t.Get<SmartZombie>("Smart");
    smart->Damage(30);
    EXPECT_EQ(self->tag, "Untagged");
    EXPECT_TRUE(self->GetComponent<AudioSource>()->isPlaying());
    EXPECT_FLOAT_EQ(self->GetComponent<AudioSource>()->oneShots().back().volume, 0.2f) << "the death sound at 0.2";
    t.Run(2 * kFramesPerSecond + 2, kEnemyDt);
    EXPECT_FALSE(self->GetComponent<AudioSource>()->enabled()) << "LastEvent, 2 s after death";
}

// Its code sets "Stage" back to 1 in every frame after death; the shipped controller's death
// state is one that nothing leaves, so the dead zombie lies in its death pose until removed.
TEST(SmartZombieTest, TheShippedControllerKeepsTheDeathPose) {
    TestEngine t;
    WriteEnemyContent(t);
    std::ifstream shipped(std::filesystem::path(VR_SOURCE_ASSETS) / "animators/smart_zombie.json");
    std::stringstream text;
    text << shipped.rdbuf();
    t.WriteAsset("animators/enemy.json", text.str());
    ASSERT_TRUE(t.LoadScene(EnemyScene(PlayerAt("[0, 0, 10]") + ", " + EnemyAt("SmartZombie", "Smart", "[0, 0, -4]", 0))));
    t.Run(kFramesPerSecond, kEnemyDt);
    auto* animator = t.Get<Animator>("Smart");
    EXPECT_EQ(animator->currentState(), "Run");
    t.Get<SmartZombie>("Smart")->Damage(30);
    for (int i = 0; i < 3 * kFramesPerSecond; ++i) {
        t.Run(1, kEnemyDt);
        ASSERT_EQ(animator->currentState(), "Dead") << "frame " << i << " after death";
    }
    EXPECT_EQ(Stage(t, "Smart"), 1) << "the code still sets Stage 1 after death";
}

}  // namespace
