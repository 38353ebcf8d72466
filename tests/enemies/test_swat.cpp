// Swat: the strict view distance, shots with a muzzle flash at the designer period, and death
// as a ragdoll with the flash gone, not frozen, removed at 20 seconds.

#include <gtest/gtest.h>

#include "enemies/Swat.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/enemies/EnemyScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

TEST(SwatTest, StopsAndTurnsOnlyStrictlyWithinViewDistance) {
    struct Case { float distance; bool turns; };
    for (const Case c : {Case{4.0f, false}, Case{3.99f, true}, Case{5, false}, Case{1, true}}) {
        TestEngine t;
        WriteEnemyContent(t);
        // Facing +X, away from the player straight ahead on +Z; no mesh, so that both stand
        // exactly where they were put (an agent on the mesh stands on its surface).
        ASSERT_TRUE(t.LoadScene(EnemyScene(PlayerAt(fmt::format("[0, 0, {}]", c.distance)) + ", " +
                                           EnemyAt("Swat", "Swat", "[0, 0, 0]", 90), false)));
        t.Run(1, kEnemyDt);
        GameObject* swat = t.Find("Swat");
        const Vec3 toLoweredPlayer = glm::normalize(Vec3(0, -1.5f, c.distance) - swat->position());
        if (c.turns) {
            EXPECT_LT(glm::length(swat->forward() - toLoweredPlayer), 1e-4f) << c.distance;
        } else {
            EXPECT_GT(swat->forward().x, 0.99f) << c.distance;
        }
        EXPECT_EQ(t.Get<NavMeshAgent>("Swat")->isStopped, c.turns) << c.distance;
    }
}

TEST(SwatTest, ShootsWithAFlashAndDiesAsARagdollWithoutIt) {
    TestEngine t;
    WriteEnemyContent(t);
    // 8 m in front of the player, within its 12 m ray, held still (no mesh).
    ASSERT_TRUE(LoadWithoutRegeneration(t, EnemyScene(PlayerAt("[0, 0, 8]") + ", " + EnemyAt("Swat", "Swat", "[0, 0, 0]"), false)));
    auto* swat = t.Get<Swat>("Swat");
    EXPECT_TRUE(swat->shot);
    auto* flash = t.Find("Swat/Flash")->GetComponent<ParticleSystem>();
    t.Run(10 * kFramesPerSecond - 2, kEnemyDt);
    EXPECT_FLOAT_EQ(PlayerHealth(t), 100);
    EXPECT_FALSE(flash->isPlaying());
    t.Run(1, kEnemyDt);  // 10 s after its ray met the player
    EXPECT_FLOAT_EQ(PlayerHealth(t), 90);
    EXPECT_TRUE(flash->isPlaying());
    t.Run(10 * kFramesPerSecond, kEnemyDt);
    EXPECT_FLOAT_EQ(PlayerHealth(t), 80) << "the next shot 10 s later";

    swat->Damage(30);
    GameObject* self = t.Find("Swat");
    EXPECT_EQ(self->tag, "Untagged");
    EXPECT_FALSE(t.Find("Swat/Flash")->activeSelf()) << "the flash is gone at the moment of death";
    EXPECT_FALSE(swat->shot);
    EXPECT_FALSE(self->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(self->GetComponent<NavMeshAgent>()->enabled());
    EXPECT_FALSE(self->GetComponent<NavMeshObstacle>()->enabled());
    EXPECT_FALSE(self->GetComponent<Animator>()->enabled());
    for (Rigidbody* bone : self->GetComponentsInChildren<Rigidbody>()) EXPECT_FALSE(bone->isKinematic);

    // Never frozen: after 10 s the bodies are still free and their colliders on.
    t.Run(10 * kFramesPerSecond, kEnemyDt);
    for (Rigidbody* bone : self->GetComponentsInChildren<Rigidbody>()) EXPECT_FALSE(bone->isKinematic);
    EXPECT_TRUE(t.Find("Swat/Hips")->GetComponent<Collider>()->enabled());
    EXPECT_FLOAT_EQ(PlayerHealth(t), 80) << "dead, it shoots no more";
    t.Run(10 * kFramesPerSecond + 4, kEnemyDt);
    EXPECT_EQ(t.Find("Swat"), nullptr) << "removed 20 s after death";
}

TEST(SwatTest, RunsOnceToWhereThePlayerWas) {
    TestEngine t;
    WriteEnemyContent(t);
    ASSERT_TRUE(t.LoadScene(EnemyScene(PlayerAt("[6, 0, 6]") + ", " + EnemyAt("Swat", "Swat", "[-6, 0, -6]"))));
    t.Run(1, kEnemyDt);
    EXPECT_EQ(Stage(t, "Swat"), 1);
    const Vec3 first = t.Get<NavMeshAgent>("Swat")->destination();
    EXPECT_LT(glm::distance(Vec3(first.x, 0, first.z), Vec3(6, 0, 6)), 0.3f);
    t.Find("Player")->SetPosition(Vec3(-6, 0, 6));
    t.Run(2 * kFramesPerSecond, kEnemyDt);
    EXPECT_EQ(t.Get<NavMeshAgent>("Swat")->destination(), first) << "no new destination after the start";
}

}  // namespace
