// Death zones: the false death and its difficulty, the lethal zone, 5000 to Swat, EnemyMob and
// destructible objects but not to zombies, and the zone's removal after an entry.

#include <gtest/gtest.h>

#include "core/DeathZone.h"
#include "core/DestructibleObject.h"
#include "core/PlayerController.h"
#include "enemies/EnemyMob.h"
#include "enemies/SmartZombie.h"
#include "enemies/Swat.h"
#include "enemies/Zombie.h"
#include "tests/core/CoreScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

// Moves a player, enemies and a crate into a death zone and checks what one entry does to each.
// Objects start well away from the zone, so that nothing enters before its test moves it. A move
// only sets the position; the entry takes place in the next frame, which is why each move is
// followed by a run. The zone's two flags choose between a false and a lethal death, and between a
// zone that goes away after an entry and one that stays.
constexpr float kDt = 0.02f;  // one physics step per frame

// A zone 2 x 2 x 2 at x = 10, away from everything until something is moved in.
std::string Zone(bool falseDeath, bool deleteBefore) {
    // The box's centre is raised by 1, so the zone reaches from the floor to a height of 2 and
    // from x = 9 to x = 11.
    return fmt::format(R"({{"name": "Zone", "layer": 2, "position": [10, 0, 0], "components": [
        {{"type": "BoxCollider", "fields": {{"isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]}}}},
        {{"type": "DeathZone", "fields": {{"falseDeath": {}, "deleteBefore": {}}}}}]}})",
                       falseDeath, deleteBefore);
}

class DeathZoneTest : public ::testing::Test {
protected:
    void Load(const std::string& objects) {
        // A killed player brings up this scene, so the active scene's name tells whether the
        // player died.
        t.AddScene("Death", R"({"objects": [{"name": "DeathMessage"}]})");
        ASSERT_TRUE(t.LoadScene(R"({"settings": {"navigation": {"build": false}}, "objects": [)" + objects + "]}"));
        // One frame lets the components start, and with them their health records, before anything
        // is moved in.
        t.Run(1, kDt);
    }
    // Moves `name` into the zone; it enters at the next physics step.
    void MoveIn(const char* name) { t.Find(name)->SetPosition(Vec3(10, 0, 0)); }

    TestEngine t;
};

TEST_F(DeathZoneTest, FalseDeathTakesNinetyTimesTheDifficulty) {
    struct Case { float difficulty; float startHp; float left; };  // difficulty < 0: no key stored
    // Without a stored key the difficulty counts as 1: 100 - 90 = 10. With 2 both sides double:
    // 200 - 180 = 20.
    for (const Case c : {Case{-1, 100, 10}, Case{2, 200, 20}}) {
        TestEngine fresh;
        // Stored before the scene loads, because the player scales its health when it starts.
        if (c.difficulty >= 0) fresh->settings().SetFloat("Difficulty", c.difficulty);
        ASSERT_TRUE(fresh.LoadScene(R"({"objects": [)" + PlayerObject(100) + ", " + Zone(true, true) + "]}"));
        fresh.Run(1, kDt);
        fresh.Find("Player")->SetPosition(Vec3(10, 0, 0));
        fresh.Run(1, kDt);
        auto* player = fresh.Get<PlayerController>("Player");
        EXPECT_FLOAT_EQ(player->health().GetStartHp(), c.startHp);
        EXPECT_FLOAT_EQ(player->health().GetHp(), c.left) << "difficulty " << c.difficulty;
        // The player stays in the zone for 0.4 s more, past its removal at 0.2 s. The run ends
        // before the first regeneration at 1 s, which would change the health.
        fresh.Run(20, kDt);
        EXPECT_EQ(fresh->activeSceneName(), "Test") << "a false death leaves the player alive";
        EXPECT_FLOAT_EQ(player->health().GetHp(), c.left) << "a removed zone hurts no more";
    }
}

TEST_F(DeathZoneTest, LethalZoneKillsWhateverTheHealth) {
    // With 1000 health a false death's 90 would leave the player alive, so only the lethal kind
    // can bring the death scene.
    Load(PlayerObject(1000) + ", " + Zone(false, false));
    MoveIn("Player");
    t.Run(1, kDt);
    EXPECT_EQ(t->activeSceneName(), "Death");
}

TEST_F(DeathZoneTest, HurtsSwatMobAndObjectsButNotZombies) {
    Load(PlayerObject(100, "[0, 0, -30]") + ", " + Zone(false, false) + ", " +
         Enemy("Swat5000", "Swat", 5000, "[-10, 0, 0]") + ", " + Enemy("Swat6000", "Swat", 6000, "[-10, 0, 3]") + ", " +
         Enemy("Mob5000", "EnemyMob", 5000, "[-10, 0, 6]") + ", " + Enemy("Mob6000", "EnemyMob", 6000, "[-10, 0, 9]") + ", " +
         Enemy("Zombie", "Zombie", 100, "[-10, 0, 12]") + ", " + Enemy("Smart", "SmartZombie", 100, "[-10, 0, 15]") + ", " +
         R"({"name": "Crate", "tag": "goalAnother", "layer": 11, "position": [-10, 0, 18], "components": [
              {"type": "BoxCollider", "fields": {"center": [0, 0.5, 0]}}, {"type": "DestructibleObject"}]})");
    // One object at a time, so that each makes an entry of its own. A hit of 5000 takes exactly
    // all from those with 5000 and leaves 6000 - 5000 = 1000 to the others.
    for (const char* name : {"Swat5000", "Swat6000", "Mob5000", "Mob6000", "Zombie", "Smart", "Crate"}) {
        MoveIn(name);
        t.Run(1, kDt);
        // The crate is already destroyed at this point, so the lookup can return null.
        if (GameObject* still = t.Find(name)) still->SetPosition(Vec3(-20, 0, 0));  // out before the next
        t.Run(1, kDt);
    }
    EXPECT_TRUE(t.Get<Swat>("Swat5000")->isDead());
    EXPECT_FLOAT_EQ(t.Get<Swat>("Swat6000")->health()->GetHp(), 1000);
    EXPECT_FALSE(t.Get<Swat>("Swat6000")->isDead());
    EXPECT_TRUE(t.Get<EnemyMob>("Mob5000")->isDead());
    EXPECT_FLOAT_EQ(t.Get<EnemyMob>("Mob6000")->health()->GetHp(), 1000);
    EXPECT_FLOAT_EQ(t.Get<Zombie>("Zombie")->health()->GetHp(), 100);
    EXPECT_FLOAT_EQ(t.Get<SmartZombie>("Smart")->health()->GetHp(), 100);
    EXPECT_EQ(t.Find("Crate"), nullptr) << "the crate broke";
    EXPECT_EQ(t->activeSceneName(), "Test");
}

TEST_F(DeathZoneTest, RemovesItselfJustAfterAnEntryAndStillActsMeanwhile) {
    Load(PlayerObject(100, "[0, 0, -30]") + ", " + Zone(true, true) + ", " + Enemy("Zombie", "Zombie", 100, "[-10, 0, 0]") + ", " +
         R"({"name": "Crate", "tag": "goalAnother", "layer": 11, "position": [-10, 0, 5], "components": [
              {"type": "BoxCollider", "fields": {"center": [0, 0.5, 0]}}, {"type": "DestructibleObject"}]})");
    MoveIn("Zombie");  // unharmed, but the entry arms the removal
    t.Run(1, kDt);
    const double entry = t->time.time;
    // Five frames here and one for the crate put its entry 0.12 s after the zombie's.
    t.Run(5, kDt);  // 0.1 s later another entry still acts
    MoveIn("Crate");
    t.Run(1, kDt);
    EXPECT_EQ(t.Find("Crate"), nullptr);
    // Runs only what is left until 0.18 s, counted from the zombie's entry and not from the
    // crate's.
    t.RunSeconds(0.18 - (t->time.time - entry), kDt);
    EXPECT_NE(t.Find("Zone"), nullptr) << "still there 0.18 s after the entry";
    // This reaches 0.24 s. A removal counted anew from the crate's entry would come only at 0.32
    // s, so the first entry sets the time.
    t.Run(3, kDt);
    EXPECT_EQ(t.Find("Zone"), nullptr) << "gone 0.2 s after the entry";
    EXPECT_FLOAT_EQ(t.Get<Zombie>("Zombie")->health()->GetHp(), 100);
}

TEST_F(DeathZoneTest, PermanentZoneActsOnEveryEntry) {
    Load(PlayerObject(1000) + ", " + Zone(true, false));
    for (int entry = 1; entry <= 3; ++entry) {
        MoveIn("Player");
        t.Run(1, kDt);
        // The player has to leave and a frame has to run, or the next move would be no new entry.
        t.Find("Player")->SetPosition(Vec3(0, 0, 0));
        // A round lasts 16 frames or 0.32 s, longer than the 0.2 s after which a removable zone
        // would be gone. With the frame in Load, three rounds end at 0.98 s, so longer rounds
        // would let regeneration change the 1000 - 3 x 90 = 730 expected below.
        t.Run(15, kDt);
        EXPECT_NE(t.Find("Zone"), nullptr);
    }
    // Three hits of 90, all before the first regeneration tick (1 s after the start).
    EXPECT_FLOAT_EQ(t.Get<PlayerController>("Player")->health().GetHp(), 730);
    EXPECT_EQ(t->activeSceneName(), "Test");
}

}  // namespace
