// Stage volumes, spawners, the mission exit and clean-up volumes.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "interaction/Bomb.h"
#include "interaction/HandManager.h"
#include "interaction/PlayerInteraction.h"
#include "missions/MissionStage.h"
#include "missions/Spawn.h"
#include "missions/TriggerZone.h"
#include "missions/TriggerZonePlayerStage.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "tests/interaction/ItemScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

// Checks the volumes that move a mission along: zones that start spawners, animators or events,
// the exit that loads the next scene, zones that want an item, and clean-up volumes. Load adds the
// player to a test's objects, and Enter and Leave move the player in and out of a volume, running
// one frame each. Most effects are delayed, so tests run on for some seconds and then look at
// which objects are left, what was logged and which scenes were loaded at what time.
constexpr float kDt = 1.0f / 60.0f;

// A trigger box of 2 m at `position` with one component.
std::string Volume(const std::string& name, const std::string& position, const std::string& component) {
    // The component is inserted as finished JSON, and fmt does not read its braces again. The box
    // reaches 1 m from its centre, so volumes 10 m apart are entered one at a time.
    return fmt::format(R"({{"name": "{}", "position": {}, "components": [
        {{"type": "BoxCollider", "fields": {{"isTrigger": true, "size": [2, 2, 2]}}}}, {}]}})",
                       name, position, component);
}

class StageTest : public ::testing::Test {
protected:
    void Load(const std::string& objects) {
        // The template and the scene "Next" are written before the test scene loads, so a spawner
        // or an exit can find them whenever it acts.
        t.WriteTemplate("templates/Mob.json", R"({"object": {"name": "Mob", "tag": "goal"}})");
        t.AddScene("Next", R"({"objects": []})");
        t->onSceneLoaded = [this](const std::string& name) { loads.push_back({name, t->time.time}); };
        ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Player", "tag": "Player", "position": [0, 0, -20],
            "components": [{"type": "CapsuleCollider"}]}, )" + objects + "]}"));
        loads.clear();
        t.Run(1, kDt);
        player = t.Find("Player");
    }
    // Puts the player into the volume `name` (or back to the start) and runs a frame.
    void Enter(const char* name) {
        // The volume must still exist: a zone that has acted may be gone a few seconds later, and
        // its position is looked up anew on each call.
        player->SetPosition(t.Find(name)->position());
        t.Run(1, kDt);
    }
    void Leave() {
        player->SetPosition({0, 0, -20});
        t.Run(1, kDt);
    }
    int Count(const char* name) {
        int n = 0;
        // An object marked for destruction can still be in the scene's list, so it is left out of
        // the count.
        for (const auto& o : t.scene().objects()) n += o->name == name && !o->destroying();
        return n;
    }

    TestEngine t;
    GameObject* player = nullptr;
    struct Load_ { std::string name; double time; };
    std::vector<Load_> loads;
};

// One run of a spawner, either started by a zone or already running when the scene loads.
struct SpawnCase {
    const char* name;
    std::string spawnFields;
    bool startedByZone;
    std::vector<double> copies;  // seconds after the start of the run
    double end;                  // when the spawner goes (destroySpawnBefore)
};

class SpawnTest : public StageTest, public ::testing::WithParamInterface<SpawnCase> {};

// Copies are found by comparing the number of mobs before and after each frame, so the times are
// exact to about one frame.
TEST_P(SpawnTest, CopiesComeOnTheTimerAndTheRunEndsOneIntervalAfterTheLast) {
    const SpawnCase& c = GetParam();
    Load(Volume("Zone", "[0, 0, 0]", R"({"type": "TriggerZone", "fields": {"type": "Spawn", "currentObject": "Spawner"}})") +
         R"(, {"name": "Spawner", "position": [30, 0, 0], "components": [{"type": "Spawn", "fields": )" + c.spawnFields + "}]}");
    // Taken before Enter, because Enter already runs the frame in which the zone starts the
    // spawner.
    const double start = t->time.time;
    if (c.startedByZone) Enter("Zone");
    std::vector<double> copies;
    double end = -1;
    // Runs 1 s past the expected end to catch a copy too many, and at least 6 s so that the zone's
    // removal after 5 s falls inside. The case without copies ends at 2 s and would otherwise stop
    // at 3 s.
    while (t->time.time - start < std::max(c.end + 1, 6.0)) {
        const int before = Count("Mob");
        t.Run(1, kDt);
        for (int i = before; i < Count("Mob"); ++i) copies.push_back(t->time.time - start);
        // Keeps only the first frame in which the spawner can no longer be found.
        if (end < 0 && !t.Find("Spawner")) end = t->time.time - start;
    }
    // The loop below reads both lists by the same index, so a different length has to end the test
    // here.
    ASSERT_EQ(copies.size(), c.copies.size());
    for (size_t i = 0; i < copies.size(); ++i) EXPECT_NEAR(copies[i], c.copies[i], 0.1) << "copy " << i;
    EXPECT_NEAR(end, c.end, 0.15);
    if (c.startedByZone) {
        EXPECT_EQ(t.Find("Zone"), nullptr) << "the zone goes 5 s after the entry";
    }
    if (!c.copies.empty()) {
        EXPECT_EQ(t.Find("Mob")->position(), Vec3(30, 0, 0));
    }
}

// Three copies at an interval of 2 s come at 2, 4 and 6 s and the spawner goes at 8 s; with no
// copies it goes after one interval. The last case is started by its own `spawnStage` field and
// not by a zone: its first copy comes only at 10 s, and the end follows 2 s later.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpawnTest,
    ::testing::Values(SpawnCase{"ThreeCopies", R"({"mob": {"template": "templates/Mob.json"}, "NumMob": 3, "setTimer": 2})", true, {2, 4, 6}, 8},
                      SpawnCase{"NoCopies", R"({"mob": {"template": "templates/Mob.json"}, "NumMob": 0, "setTimer": 2})", true, {}, 2},
                      SpawnCase{"RunningFromTheContent", R"({"mob": {"template": "templates/Mob.json"}, "spawnStage": true})", false, {10}, 12}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(StageTest, ARestartDuringARunRefillsItAndAKeptSpawnerCanRunAgain) {
    Load(R"({"name": "Spawner", "components": [{"type": "Spawn", "fields": {"mob": {"template": "templates/Mob.json"},
            "NumMob": 2, "setTimer": 1, "destroySpawnBefore": false}}]})");
    auto* spawn = t.Get<Spawn>("Spawner");
    spawn->Create();
    // With an interval of 1 s the first of two copies has come and one is still due.
    t.RunSeconds(1.5, kDt);
    EXPECT_EQ(Count("Mob"), 1);
    spawn->Create();  // the count is refilled: two more
    // Three copies in all prove the refill: one from before and two new ones. Carrying on with the
    // old count would have given two.
    t.RunSeconds(4, kDt);
    EXPECT_EQ(Count("Mob"), 3);
    EXPECT_FALSE(spawn->spawnStage);
    ASSERT_NE(t.Find("Spawner"), nullptr);
    spawn->SetDestroySpawnBefore(true);
    spawn->Create();
    // Two more copies after 1 s and 2 s make five, and this time the spawner removes itself at the
    // end of the run, after 3 s.
    t.RunSeconds(4, kDt);
    EXPECT_EQ(Count("Mob"), 5);
    EXPECT_EQ(t.Find("Spawner"), nullptr);
}

// BrokenZone is of the kind "Spawn" but points at Door, which has only an Animator.
TEST_F(StageTest, ZoneKindsAndAZoneWhosePartIsMissing) {
    Load(Volume("AnimZone", "[0, 0, 0]", R"({"type": "TriggerZone", "fields": {"type": "Animator", "currentObject": "Door"}})") + ", " +
         Volume("EventZone", "[10, 0, 0]", R"({"type": "TriggerZone", "fields": {"type": "Events",
                "events": [{"target": "Lamp", "activate": true}]}})") + ", " +
         Volume("BrokenZone", "[20, 0, 0]", R"({"type": "TriggerZone", "fields": {"type": "Spawn", "currentObject": "Door"}})") +
         R"(, {"name": "Door", "components": [{"type": "Animator", "enabled": false}]}, {"name": "Lamp", "active": false})");
    // The zones look up the parts they act on before anyone enters, so a missing part shows up
    // here as null.
    EXPECT_EQ(t.Get<TriggerZone>("AnimZone")->animator(), t.Get<Animator>("Door"));
    EXPECT_EQ(t.Get<TriggerZone>("BrokenZone")->spawn(), nullptr);
    Enter("AnimZone");
    EXPECT_TRUE(t.Get<Animator>("Door")->enabled());
    Enter("EventZone");
    EXPECT_TRUE(t.Find("Lamp")->activeSelf());
    Enter("BrokenZone");
    Leave();
    // Zones that acted go 5 s after their entry, so 6 s is long enough for both.
    t.RunSeconds(6, kDt);
    EXPECT_EQ(t.Find("AnimZone"), nullptr);
    EXPECT_EQ(t.Find("EventZone"), nullptr);
    EXPECT_NE(t.Find("BrokenZone"), nullptr) << "a zone that could not act stays";
    EXPECT_TRUE(t.log().Contains("the zone's currentObject has no Spawn"));
}

// The exit at the origin; `fields` for its MissionStage.
std::string Exit(const std::string& fields) {
    // `fields` is appended after the scene's name, so it must be empty or begin with a comma.
    return Volume("Exit", "[0, 0, 0]", R"({"type": "MissionStage", "fields": {"nameScene": "Next")" + fields + "}}");
}

TEST_F(StageTest, TheExitWantsEveryBombSet) {
    Load(Exit(R"(, "lastExplotion": "Blast")") + ", " + BombItem("Bomb1", "[5, 1, 5]") + ", " + BombItem("Bomb2", "[-5, 1, 5]") +
         R"(, {"name": "Blast", "active": false})");
    t.Get<Bomb>("Bomb1")->SetBobm();
    Enter("Exit");
    // The exit loads its scene 2 s after a good entry, so 3 s without a load means that the check
    // refused.
    t.RunSeconds(3, kDt);
    EXPECT_TRUE(loads.empty()) << "one bomb is not set";
    EXPECT_EQ(t.Get<MissionStage>("Exit")->missionDone, 0);
    EXPECT_FALSE(t.Find("Blast")->activeSelf());
    // The second bomb is set while the player is outside. The exit does not notice this by itself,
    // so the player has to come in again.
    Leave();
    t.Get<Bomb>("Bomb2")->SetBobm();
    t.RunSeconds(1, kDt);
    EXPECT_TRUE(loads.empty()) << "a new check needs a new entry";
    const double entry = t->time.time;
    Enter("Exit");
    // At 1.5 s the blast, due at 1 s, is active, while the load, due at 2 s, is still to come.
    t.RunSeconds(1.5, kDt);
    EXPECT_TRUE(t.Find("Blast")->activeSelf()) << "the final blast 1 s after the entry";
    t.RunSeconds(1, kDt);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].name, "Next");
    EXPECT_NEAR(loads[0].time - entry, 2, 0.05);
}

// Bomb1 is never set. Enter and two more frames are about 0.05 s, so the usual wait of 2 s is
// skipped too.
TEST_F(StageTest, JustWinLoadsOnEntryBombsOrNot) {
    Load(Exit(R"(, "justWin": true)") + ", " + BombItem("Bomb1", "[5, 1, 5]"));
    Enter("Exit");
    t.Run(2, kDt);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].name, "Next");
}

// Aura carries the player's tag, but its collider is itself a trigger, so the tag alone does not
// start the check. Fake would make any check that did run leave its message in the log, which is
// how the first half tells that none ran.
TEST_F(StageTest, TheExitIgnoresTriggerVolumesAndNotesAnUnreadableBomb) {
    Load(Exit("") + R"(, {"name": "Aura", "tag": "Player", "position": [0, 0, -30],
        "components": [{"type": "SphereCollider", "fields": {"isTrigger": true}}]},
        {"name": "Fake", "tag": "Bomb"})");
    t.Find("Aura")->SetPosition({0, 0, 0});
    t.RunSeconds(3, kDt);
    EXPECT_TRUE(loads.empty());
    EXPECT_FALSE(t.log().Contains("Game: Ошибка загрузки сцены <win>")) << "the check never ran";
    Enter("Exit");
    t.RunSeconds(3, kDt);
    // A bomb that cannot be read keeps the exit shut, as an unset one does.
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(t.log().CountExact("Game: Ошибка загрузки сцены <win>"), 1u) << "an object tagged \"Bomb\" without a Bomb";
}

// The collider is switched on 1 s after the start and then every 2 s. It is switched off again at
// about 1.1 s, is still off at 2.1 s and is back on by 3.1 s.
TEST_F(StageTest, TheExitSwitchesItsBoxColliderBackOnEveryTwoSeconds) {
    Load(Exit(""));
    auto* box = t.Get<BoxCollider>("Exit");
    box->SetEnabled(false);
    t.RunSeconds(1.1, kDt);
    EXPECT_TRUE(box->enabled()) << "first 1 s after start";
    box->SetEnabled(false);
    t.RunSeconds(1, kDt);
    EXPECT_FALSE(box->enabled());
    t.RunSeconds(1, kDt);
    EXPECT_TRUE(box->enabled());
}

TEST_F(StageTest, ItemStageOpensOnlyWithTheTouchBackpackAfterItsFirstTwoSeconds) {
    const char* lamp = R"([{"target": "Lamp", "activate": true}])";
    Load(GazeHead() + ", " + GazeHand() + ", " + TouchHand("[0, 1.7, -19.5]") + ", " +
         Volume("Early", "[0, 0, 0]", fmt::format(R"({{"type": "TriggerZonePlayerStage", "fields": {{"item": "defult", "events": {}}}}})", lamp)) + ", " +
         Volume("Keyed", "[10, 0, 0]", R"({"type": "TriggerZonePlayerStage", "fields": {"item": "K1", "destroyBefore": false,
                "events": [{"target": "Hands", "component": "PlayerInteraction", "call": "AddBackPack", "arg": "opened"}]}})") + ", " +
         KeyItem("GazeKey", "K1", "[20, 1.7, 20]") + ", " + KeyItem("TouchKey", "K1", "[20, 1.7, -20]") +
         R"(, {"name": "Lamp", "active": false})");
    // Only two frames have run by the end of this entry, so "defult" does not help although the
    // touch backpack holds it.
    Enter("Early");  // within the first 2 s: ignored
    Leave();
    EXPECT_FALSE(t.Get<TriggerZonePlayerStage>("Early")->loaded());
    EXPECT_FALSE(t.Find("Lamp")->activeSelf());
    t.RunSeconds(2, kDt);
    Enter("Early");
    EXPECT_TRUE(t.Find("Lamp")->activeSelf()) << "\"defult\" is in every touch backpack";
    Leave();
    // A key taken by gaze does not open the zone; one taken by touch does.
    t.Get<PlayerInteraction>("Hands")->backPack.items.push_back("K1");
    // By now the first 2 s are over, so the refusal can only come from the missing code in the
    // touch backpack.
    Enter("Keyed");
    Leave();
    // The zone's event adds "opened" to the gaze backpack, which serves here as a counter of
    // openings.
    auto opened = [&] { return std::count(t.Get<PlayerInteraction>("Hands")->backPack.items.begin(),
                                          t.Get<PlayerInteraction>("Hands")->backPack.items.end(), "opened"); };
    EXPECT_EQ(opened(), 0);
    // The key is moved to the hand, which takes it by touch and so puts "K1" into the other
    // backpack.
    t.Find("TouchKey")->SetPosition(t.Find("Ray")->position());
    t.Run(2, kDt);
    EXPECT_EQ(t.Get<HandManager>("Ray")->backPack.items.back(), "K1");
    Enter("Keyed");
    // Leaving in between is what makes the next Enter a new entry.
    Leave();
    Enter("Keyed");
    EXPECT_EQ(opened(), 2) << "without destroyBefore it opens on every entry";
    t.RunSeconds(6, kDt);
    EXPECT_EQ(t.Find("Early"), nullptr);
    EXPECT_NE(t.Find("Keyed"), nullptr);
}

TEST_F(StageTest, ItemStageWithoutATouchHandNeverOpens) {
    Load(Volume("Zone", "[0, 0, 0]", R"({"type": "TriggerZonePlayerStage", "fields": {"item": "defult",
            "events": [{"target": "Lamp", "activate": true}]}})") + R"(, {"name": "Lamp", "active": false})");
    // The 3 s rule out the wait at the start as the reason, so the zone stays shut because the
    // scene has no touch hand to ask.
    t.RunSeconds(3, kDt);
    Enter("Zone");
    EXPECT_FALSE(t.Find("Lamp")->activeSelf());
    EXPECT_FALSE(t.Get<TriggerZonePlayerStage>("Zone")->loaded());
}

TEST_F(StageTest, CleanUpVolumeRemovesItsObjectsAllDebrisAndItself) {
    Load(Volume("Clean", "[0, 0, 0]", R"({"type": "Delete_zone", "fields": {"delete1": "Wreck"}})") +
         R"(, {"name": "Wreck"}, {"name": "Debris", "tag": "Crash_block"}, {"name": "Debris", "tag": "Crash_block"},
            {"name": "Bystander"})");
    Enter("Clean");
    // One more frame gives the removals time to finish before the objects are looked up.
    t.Run(1, kDt);
    EXPECT_EQ(t.Find("Wreck"), nullptr);
    // No field of the volume names the debris; it goes because of its tag. Both pieces share one
    // name, so finding none means that both are gone.
    EXPECT_EQ(t.Find("Debris"), nullptr);
    EXPECT_EQ(t.Find("Clean"), nullptr);
    EXPECT_NE(t.Find("Bystander"), nullptr);
}

}  // namespace
