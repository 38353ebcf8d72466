// EnemyMob: the new destination when its ray meets something else, the running sound decided
// once at start, and its death with Stage 3.

#include <gtest/gtest.h>

#include <set>

#include "enemies/EnemyMob.h"
#include "platform/physics/BoxCollider.h"
#include "tests/enemies/EnemyScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

// The post waits in a far corner of the ground, which reaches to 15 on each side, until a test
// moves it into the enemy's way.
constexpr const char* kPost = R"({"name": "Post", "layer": 11, "position": [-14, 0, -14], "components": [
    {"type": "BoxCollider", "fields": {"size": [0.3, 3, 0.3], "center": [0, 1.5, 0]}}]})";

// Drops the height, so that distances compare positions on the ground only.
Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }

TEST(EnemyMobTest, ReAimsWhenItsRayMeetsSomethingElse) {
    TestEngine t;
    WriteEnemyContent(t);
    ASSERT_TRUE(t.LoadScene(EnemyScene(PlayerAt("[6, 0, 6]") + ", " + EnemyAt("EnemyMob", "Mob", "[0, 0, -6]") + ", " + kPost)));
    // One second for the mob to set out. At a speed of 1.5 it is still far from the player, more
    // than 13 units away at the start, so no attack interferes.
    t.Run(kFramesPerSecond, kEnemyDt);
    auto* agent = t.Get<NavMeshAgent>("Mob");
    EXPECT_LT(glm::distance(Flat(agent->destination()), Vec3(6, 0, 6)), 0.3f);
    EXPECT_EQ(Stage(t, "Mob"), 1);

    // The player moves: nothing changes while the ray meets nothing.
    t.Find("Player")->SetPosition(Vec3(-6, 0, 6));
    t.Run(10, kEnemyDt);
    EXPECT_LT(glm::distance(Flat(agent->destination()), Vec3(6, 0, 6)), 0.3f);

    // Something on layer 11 in front of it: a new destination at the player.
    GameObject* mob = t.Find("Mob");
    // Placed from the mob's present position and facing, because it has been walking; the post has
    // to be in front of it in the very next frame.
    t.Find("Post")->SetPosition(mob->position() + mob->forward() * 1.0f);
    t.Run(1, kEnemyDt);
    EXPECT_LT(glm::distance(Flat(agent->destination()), Vec3(-6, 0, 6)), 0.3f);
    EXPECT_FALSE(t.Get<EnemyMob>("Mob")->shot);
}

TEST(EnemyMobTest, RunningSoundIsDecidedOnceAtStart) {
    // Any non-zero runSound becomes 1 and plays; 0 draws 0..2 once, and only 1 plays. Seeds
    // until every draw has come up (at most 12).
    std::set<int> drawn;
    // Each seed gets a fresh engine for both settings, and the loop ends early once 0, 1 and 2
    // have all been drawn.
    for (uint64_t seed = 1; seed <= 12 && drawn.size() < 3; ++seed) {
        for (int runSound : {0, 5}) {
            TestEngine t(seed);
            WriteEnemyContent(t);
            ASSERT_TRUE(t.LoadScene(EnemyScene(PlayerAt("[0, 0, 10]") + ", " +
                                               EnemyAt("EnemyMob", "Mob", "[0, 0, 0]", 0, fmt::format("\"runSound\": {}", runSound)))));
            t.Run(1, kEnemyDt);
            auto* mob = t.Get<EnemyMob>("Mob");
            const int decided = mob->runSound;
            if (runSound == 5) {
                EXPECT_EQ(decided, 1);
            } else {
                drawn.insert(decided);
            }
            auto* audio = t.Get<AudioSource>("Mob");
            EXPECT_EQ(audio->clipPlaying(), decided == 1) << "seed " << seed << ", runSound " << runSound;
            if (decided == 1) {
                EXPECT_EQ(audio->clip.path, "sounds/run.wav");
                EXPECT_TRUE(audio->loop);
            }
            // A value drawn again during these two seconds could differ from the one noted after
            // the first frame.
            t.Run(2 * kFramesPerSecond, kEnemyDt);
            EXPECT_EQ(mob->runSound, decided) << "decided once";
        }
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2}));
}

TEST(EnemyMobTest, AttacksThenDiesWithStageThree) {
    TestEngine t;
    WriteEnemyContent(t);
    ASSERT_TRUE(LoadWithoutRegeneration(t, EnemyScene(PlayerAt("[0, 0, 1.6]") + ", " + EnemyAt("EnemyMob", "Mob", "[0, 0, 0]"))));
    auto* mob = t.Get<EnemyMob>("Mob");
    EXPECT_TRUE(mob->shot);
    EXPECT_EQ(Stage(t, "Mob"), 2);
    EXPECT_TRUE(t.Get<NavMeshAgent>("Mob")->isStopped);
    // Loading already ran one frame, so this completes 640 frames, ten seconds. With regeneration
    // cancelled, 90 means that exactly 10 health was lost to attacks.
    t.Run(10 * kFramesPerSecond - 1, kEnemyDt);
    EXPECT_FLOAT_EQ(PlayerHealth(t), 90);

    // The template gives the mob 30 hp, so this one hit kills it. The checks up to the next Run
    // see what Damage does at once, without a frame in between.
    mob->Damage(30);
    GameObject* self = t.Find("Mob");
    EXPECT_EQ(self->tag, "Untagged");
    EXPECT_FALSE(mob->shot);
    EXPECT_FALSE(self->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(t.Get<NavMeshAgent>("Mob")->enabled());
    t.Run(2 * kFramesPerSecond + 2, kEnemyDt);
    EXPECT_EQ(Stage(t, "Mob"), 3);
    EXPECT_TRUE(t.Get<Animator>("Mob")->enabled()) << "it plays its death animation";
    EXPECT_FALSE(t.Get<AudioSource>("Mob")->enabled()) << "LastEvent, 2 s after death";
    // 130 frames have passed since death and 1146 more make 1276, four short of the 1280 in 20 s.
    // The last six reach 1282, so the removal must fall within that narrow window. Afterwards
    // `mob` and `self` no longer point to a live object, hence the lookup by name.
    t.Run(18 * kFramesPerSecond - 6, kEnemyDt);
    EXPECT_NE(t.Find("Mob"), nullptr);
    t.Run(6, kEnemyDt);
    EXPECT_EQ(t.Find("Mob"), nullptr) << "removed 20 s after death";
    EXPECT_EQ(t.log().CountExact(" EventShot();  "), 0u) << "that line is the smart zombie's";
}

}  // namespace
