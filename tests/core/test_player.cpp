// The health record and the player: difficulty, regeneration, the blood overlay and death.

#include <gtest/gtest.h>

#include "core/Hp.h"
#include "core/PlayerController.h"
#include "platform/render/MeshRenderer.h"
#include "tests/core/CoreScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

TEST(Hp, DamageStopsAtZeroAndHealingAtTheStart) {
    struct Case { float damage, heal, expected; };
    const Case cases[] = {
        {30, 0, 70},      // a plain hit
        {150, 0, 0},      // a hit beyond the health stops at exactly 0
        {-20, 0, 120},    // a negative hit raises health past the start, uncapped
        {50, 20, 70},     // healing adds
        {50, 80, 100},    // healing that overshoots stops at the start
        {-20, 1, 100},    // healing above the start brings it back to the start
    };
    for (const Case& c : cases) {
        Hp hp(100);
        hp.SetDamage(c.damage);
        if (c.heal != 0) hp.AddHp(c.heal);
        EXPECT_FLOAT_EQ(hp.GetHp(), c.expected) << "damage " << c.damage << ", heal " << c.heal;
        EXPECT_FLOAT_EQ(hp.GetStartHp(), 100);
    }
}

class PlayerTest : public ::testing::Test {
protected:
    void Load(float hp = 100) {
        t.AddScene("Death", R"({"objects": [{"name": "DeathMessage"}]})");
        ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + PlayerObject(hp) + "]}"));
        t.Run(1, 0.1f);  // the player starts
        player = t.Get<PlayerController>("Player");
        ASSERT_NE(player, nullptr);
    }
    Color Overlay() { return t.Get<MeshRenderer>("Player/Blood")->drawnMaterial().color; }
    float Health() { return player->health().GetHp(); }

    TestEngine t;
    PlayerController* player = nullptr;
};

TEST_F(PlayerTest, DifficultyScalesTheStartingHealth) {
    struct Case { float difficulty; float expected; };  // difficulty < 0: no key stored
    for (const Case c : {Case{-1, 100}, Case{2, 200}, Case{0.5f, 50}}) {
        TestEngine fresh;
        if (c.difficulty >= 0) fresh->settings().SetFloat("Difficulty", c.difficulty);
        ASSERT_TRUE(fresh.LoadScene(R"({"objects": [)" + PlayerObject(100) + "]}"));
        fresh.Run(1, 0.1f);
        auto* p = fresh.Get<PlayerController>("Player");
        EXPECT_FLOAT_EQ(p->health().GetStartHp(), c.expected) << "difficulty " << c.difficulty;
        EXPECT_FLOAT_EQ(p->hp, c.expected);
        EXPECT_EQ(fresh.Get<MeshRenderer>("Player/Blood")->drawnMaterial().color, (Color{0, 0, 0, 0}));
    }
}

TEST_F(PlayerTest, RegenerationHealsNinetyPercentEveryFourSeconds) {
    Load(100);
    player->Damage(90);  // at 0.1 s; the first tick is due at 1 s, then every 4 s
    EXPECT_FLOAT_EQ(Health(), 10);
    const float expected[] = {19, 36.1f, 68.59f, 100, 100};
    double checkAt = 3;  // midway between ticks
    for (float value : expected) {
        t.RunSeconds(checkAt - t->time.time, 0.1f);
        EXPECT_NEAR(Health(), value, 1e-3) << "at " << checkAt << " s";
        EXPECT_FLOAT_EQ(player->hp, Health());
        checkAt += 4;
    }
}

TEST_F(PlayerTest, OverlayTintFollowsHealth) {
    Load(100);
    player->Damage(50);
    EXPECT_EQ(Overlay(), (Color{0.5f, 0, 0, 0.5f}));
    player->Damage(25);
    EXPECT_EQ(Overlay(), (Color{0.75f, 0, 0, 0.75f}));
}

TEST_F(PlayerTest, DeathComesOnTheHitThatReachesZero) {
    struct Case { const char* what; float firstHit; float secondHit; bool deathCall; bool dies; };
    const Case cases[] = {
        {"a hit of exactly the health", 100, 0, false, true},
        {"a hit beyond the health", 250, 0, false, true},
        {"two hits, the second reaching 0", 60, 40, false, true},
        {"a hit leaving 1", 99, 0, false, false},
        {"Death(false) at full health", 0, 0, true, true},
    };
    for (const Case& c : cases) {
        TestEngine fresh;
        fresh.AddScene("Death", R"({"objects": [{"name": "DeathMessage"}]})");
        ASSERT_TRUE(fresh.LoadScene(R"({"objects": [)" + PlayerObject(100) + "]}"));
        fresh.Run(1, 0.1f);
        auto* p = fresh.Get<PlayerController>("Player");
        if (c.firstHit > 0) p->Damage(c.firstHit);
        if (c.secondHit > 0) p->Damage(c.secondHit);
        if (c.deathCall) p->Death(false);
        if (!c.dies) p->Death(true);  // the zero-health test alone keeps a living player
        fresh.Run(1, 0.1f);
        EXPECT_EQ(fresh->activeSceneName(), c.dies ? "Death" : "Test") << c.what;
    }
}

TEST_F(PlayerTest, MissingBloodOverlayIsReportedAndHealthStillCounts) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Player", "tag": "Player",
        "components": [{"type": "PlayerController", "fields": {"hp": 100}}]}]})"));
    t.Run(1, 0.1f);
    auto* p = t.Get<PlayerController>("Player");
    EXPECT_TRUE(t.log().Contains("cameraCanvasBloodHP")) << "the log names the missing overlay";
    // The record was made before the overlay step failed.
    EXPECT_FLOAT_EQ(p->health().GetStartHp(), 100);
}

}  // namespace

namespace {

TEST(PlayerBeforeStart, HitIsRefusedRatherThanReadAsDeath) {
    TestEngine t;
    t.AddScene("Death", R"({"objects": []})");
    // A disabled controller never starts, so it has no health record yet.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Player", "tag": "Player", "components": [
        {"type": "PlayerController", "enabled": false, "fields": {"hp": 100}}]}]})"));
    t.Run(1, 0.1f);
    auto* p = t.Get<PlayerController>("Player");
    EXPECT_THROW(p->Damage(10), MissingReference);
    EXPECT_THROW(p->Death(true), MissingReference);
    t.Run(1, 0.1f);
    EXPECT_EQ(t->activeSceneName(), "Test");
}

}  // namespace
