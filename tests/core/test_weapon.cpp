// The gaze gun: the shared countdown, what the gaze ray sees, the fire effect, the order of
// damage, destructible objects and machines.

#include <gtest/gtest.h>

#include "core/DestructibleObject.h"
#include "core/HpMachine.h"
#include "core/Weapon.h"
#include "enemies/EnemyMob.h"
#include "enemies/SmartZombie.h"
#include "enemies/Swat.h"
#include "enemies/Zombie.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/view/GazeReticle.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "tests/core/CoreScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr float kDt = 0.1f;  // ten frames make one second of gaze exactly

// A target box on layer 11 at `position` with extra components.
std::string Target(const std::string& name, const std::string& position, const std::string& components,
                   const std::string& tag = "goal", int layer = 11) {
    // Doubled braces are how fmt prints a single one. The comma before `components` is written
    // only when there are some, so an empty string still gives valid JSON with the box collider
    // alone.
    return fmt::format(R"({{"name": "{}", "tag": "{}", "layer": {}, "position": {}, "components": [
        {{"type": "BoxCollider"}}{}{}]}})",
                       name, tag, layer, position, components.empty() ? "" : ", ", components);
}

// Load puts the head, the gun and a test's own objects into one scene; Look then turns the head
// and t.Run lets the gaze last. Tests read the result from gun->targetTimeShot, the seconds of
// gaze left before a shot, and from the target's health, so the frame counts decide each outcome.
class WeaponTest : public ::testing::Test {
protected:
    // `sound` goes into the scene as JSON text, so a path must bring its own quotes.
    void Load(const std::string& objects, float shotDamage = 10, const std::string& sound = "null") {
        ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + HeadAndGun(shotDamage, sound) + ", " + objects + "]}"));
        t.Run(1, kDt);  // everything starts, the head looks at nothing yet
        head = t.Find("Head");
        gun = t.Get<Weapon>("Gun");
        ASSERT_NE(gun, nullptr);
        // Each test starts off target, so the frames it counts begin with its own Look.
        LookAtSky();
    }
    // Aims at the middle of the object's collider.
    void Look(const char* name) { head->LookAt(t.Find(name)->GetComponent<Collider>()->bounds().center()); }
    void LookAtSky() { head->SetRotation(EulerDegrees(-80, 0, 0)); }
    // The object must exist and carry an HpMachine; the lookup is not checked for null.
    float Machine(const char* name) { return t.Get<HpMachine>(name)->health; }
    bool LightOn() { return t.Get<Light>("Gun/Muzzle")->enabled(); }

    TestEngine t;
    GameObject* head = nullptr;
    Weapon* gun = nullptr;
};

// A machine of this type gets through its destruction without an Animator, so a bare box is enough
// to hold it. The default type needs one, which the order and rank tests use to make it fail.
const char* kMachine = R"({"type": "HpMachine", "fields": {"type": "PhysicalType"}})";

// The gun holds one countdown, not one per target. 0.6 s on A leaves 0.4 s, and B is shot after
// just those 0.4 s; a countdown per target, or one reset by looking away, would need ten full
// frames on B.
TEST_F(WeaponTest, CountdownIsSharedAcrossTargetsAndKeptWhileLookingAway) {
    Load(Enemy("A", "Zombie", 100, "[-2, 0, 6]") + ", " + Enemy("B", "Zombie", 100, "[2, 0, 6]"));
    auto health = [&](const char* name) { return t.Get<Zombie>(name)->health()->GetHp(); };
    Look("A");
    t.Run(6, kDt);  // 0.6 s on A
    LookAtSky();
    t.Run(20, kDt);  // looking away keeps the countdown
    EXPECT_NEAR(gun->targetTimeShot, 0.4f, 1e-5);
    Look("B");
    // 0.4 - 0.3 leaves 0.1 s, one frame short of the shot.
    t.Run(3, kDt);
    EXPECT_FLOAT_EQ(health("B"), 100) << "no shot before 1 s of gaze in total";
    t.Run(1, kDt);  // 0.4 s on B
    EXPECT_FLOAT_EQ(health("A"), 100);
    EXPECT_FLOAT_EQ(health("B"), 90) << "the one shot lands on the second zombie";
    EXPECT_EQ(gun->lastTarget(), t.Find("B")->GetComponent<Collider>());
    // Firing winds the countdown back to a full period.
    EXPECT_FLOAT_EQ(gun->targetTimeShot, gun->period());
    t.Run(10, kDt);  // then one shot per period of gaze
    EXPECT_FLOAT_EQ(health("B"), 80);
}

TEST_F(WeaponTest, DeadEnemyDrawsNoFire) {
    // Health 10 equals the default shot damage, so each enemy dies from one shot.
    Load(Enemy("Zombie", "Zombie", 10, "[-3, 0, 6]") + ", " + Enemy("Swat", "Swat", 10, "[-1, 0, 6]") + ", " +
         Enemy("Smart", "SmartZombie", 10, "[1, 0, 6]") + ", " + Enemy("Mob", "EnemyMob", 10, "[3, 0, 6]"));
    for (const char* name : {"Zombie", "Swat", "Smart", "Mob"}) {
        Look(name);
        t.Run(10, kDt);  // one shot of 10 kills
        EXPECT_EQ(t.Find(name)->tag, "Untagged") << name;
        GameObject* body = t.Find(name);
        // Each body carries one of the four enemy classes, so the null checks pick the one that is
        // there.
        const bool dead = (body->GetComponent<Zombie>() && body->GetComponent<Zombie>()->isDead()) ||
                          (body->GetComponent<Swat>() && body->GetComponent<Swat>()->isDead()) ||
                          (body->GetComponent<SmartZombie>() && body->GetComponent<SmartZombie>()->isDead()) ||
                          (body->GetComponent<EnemyMob>() && body->GetComponent<EnemyMob>()->isDead());
        EXPECT_TRUE(dead) << name;
        const float countdown = gun->targetTimeShot;
        // One and a half periods: a countdown that still ran would end half a period off, while
        // after ten frames it would be back at the same value.
        t.Run(15, kDt);
        EXPECT_FLOAT_EQ(gun->targetTimeShot, countdown) << "no countdown on dead " << name;
    }
}

TEST_F(WeaponTest, SkyAndOtherLayersChangeNothing) {
    // An off-layer box straight ahead in front of nothing, and one in front of a target.
    Load(Target("Crowd", "[0, 1.7, 6]", "", "goal", 0) + ", " + Target("Screen", "[3, 1.7, 4]", "", "goal", 0) + ", " +
         Target("Behind", "[6, 1.7, 8]", kMachine));
    Look("Behind");
    // 0.3 s on a real target leaves 0.7 s and lights the muzzle, so both the countdown and the
    // light have a state that could be disturbed.
    t.Run(3, kDt);
    ASSERT_TRUE(LightOn());
    const float countdown = gun->targetTimeShot;
    // Looking at nothing and looking at a layer 0 box must act the same: neither runs the
    // countdown nor puts the light out.
    for (const char* where : {"sky", "Crowd"}) {
        if (std::string(where) == "sky") LookAtSky();
        else Look(where);
        t.Run(30, kDt);
        EXPECT_FLOAT_EQ(gun->targetTimeShot, countdown) << where;
        EXPECT_TRUE(LightOn()) << where;
    }
    // The ray passes through an off-layer object to the target behind it.
    head->LookAt(t.Find("Behind")->position());
    // Screen's x and z are half of Behind's, which puts it on the line of sight from above the
    // origin. It must still be there for the next check to mean anything.
    ASSERT_TRUE(t.Find("Screen"));
    // The 0.7 s kept from before run out here: 100 - 10 = 90.
    t.Run(7, kDt);
    EXPECT_FLOAT_EQ(Machine("Behind"), 90);
}

// Unlike the sky, the wall is on the layer the ray sees, so the gaze lands on it although it is no
// target. That puts the light out, but not before the shot's sound has ended.
TEST_F(WeaponTest, UntaggedLayer11ObjectTurnsTheLightOffOnceTheShotIsSilent) {
    // The file has to exist before Load, whose scene names it.
    WriteSilentWav(t, "sounds/shot.wav", 0.55f);
    Load(Target("A", "[0, 1.7, 6]", kMachine) + ", " + Target("Wall", "[4, 1.7, 6]", "", "Untagged"), 10,
         R"("sounds/shot.wav")");
    Look("A");
    t.Run(10, kDt);  // the shot: its sound plays 0.55 s
    ASSERT_FLOAT_EQ(Machine("A"), 90);
    EXPECT_TRUE(LightOn());
    EXPECT_TRUE(t.Get<ParticleSystem>("Gun/Muzzle")->isPlaying());
    Look("Wall");
    // 0.3 s after the shot, within the 0.55 s of sound.
    t.Run(3, kDt);
    EXPECT_TRUE(LightOn()) << "the flash stays while the shot sounds";
    const float countdown = gun->targetTimeShot;
    // 0.8 s after the shot, so the sound is over.
    t.Run(5, kDt);
    EXPECT_FALSE(LightOn());
    EXPECT_FLOAT_EQ(gun->targetTimeShot, countdown) << "a non-target does not run the countdown";
}

// The gun is loaded with a damage of 1, which would only take the object's 99 health to 98. That
// it breaks anyway shows the gun's damage setting does not limit what a destructible object takes.
// The tag goalAnother draws fire as goal does.
TEST_F(WeaponTest, DestructibleObjectBreaksOnTheFirstShotWhateverTheDamage) {
    t.WriteTemplate("templates/Splinters.json", R"({"object": {"name": "Splinters"}})");
    Load(Target("Crate", "[0, 1.2, 5]", R"({"type": "DestructibleObject", "fields": {"effects": [{"template": "templates/Splinters.json"}]}})",
                "goalAnother"),
         1);
    Look("Crate");
    // Nine frames are one short of the shot, so the crate must still stand.
    t.Run(9, kDt);
    ASSERT_NE(t.Find("Crate"), nullptr);
    t.Run(1, kDt);
    EXPECT_EQ(t.Find("Crate"), nullptr);
    GameObject* splinters = t.Find("Splinters");
    ASSERT_NE(splinters, nullptr);
    EXPECT_EQ(splinters->position(), Vec3(0, 1.2f, 5));
}

TEST_F(WeaponTest, EachDamageableComponentTakesTheShotInOrder) {
    // Machine first, then the destructible object: both take the one shot.
    Load(Target("Both", "[-2, 1.7, 6]", std::string(R"({"type": "HpMachine"}, {"type": "DestructibleObject"})")) + ", " +
         // A machine whose wreck step fails (no Animator) stops the shot before the object.
         Target("Broken", "[2, 1.7, 6]", R"({"type": "HpMachine", "fields": {"health": 10}}, {"type": "DestructibleObject"})"));
    // This machine starts at 100, so a shot of 10 leaves it at 90. Its wreck step is not reached
    // and the shot goes on to the destructible object.
    Look("Both");
    t.Run(10, kDt);
    EXPECT_EQ(t.Find("Both"), nullptr) << "the destructible object broke";
    Look("Broken");
    t.Run(10, kDt);
    ASSERT_NE(t.Find("Broken"), nullptr);
    EXPECT_FLOAT_EQ(Machine("Broken"), 0);
    // 99 is the full health of a destructible object, so no part of the shot reached it.
    EXPECT_FLOAT_EQ(t.Get<DestructibleObject>("Broken")->health().GetHp(), 99) << "the later step was skipped";
    // The tag is still goal because the failed wreck step never got to change it, so the object
    // keeps drawing fire.
    EXPECT_EQ(t.Find("Broken")->tag, "goal");
    t.Run(10, kDt);  // the next shot is tried as usual and fails the same way
    EXPECT_FLOAT_EQ(t.Get<DestructibleObject>("Broken")->health().GetHp(), 99);
}

TEST_F(WeaponTest, TheRankOfEachTypeNotTheComponentOrderDecides) {
    // The destructible object comes first on the object, but the machine's rank is lower: the
    // machine takes the shot first, and its failing wreck step stops the shot before the object.
    Load(Target("Broken", "[0, 1.7, 6]", R"({"type": "DestructibleObject"}, {"type": "HpMachine", "fields": {"health": 10}})"));
    // One shot of 10 empties the machine and sends it into the failing step. Had the object gone
    // first, it would have broken.
    Look("Broken");
    t.Run(10, kDt);
    EXPECT_FLOAT_EQ(Machine("Broken"), 0);
    EXPECT_FLOAT_EQ(t.Get<DestructibleObject>("Broken")->health().GetHp(), 99);
}

TEST_F(WeaponTest, MachineTakesExactlyTenShotsAndThenDrawsNoFire) {
    // Stage reaching 2 is the one condition that leads to Destroyed, from whatever state the
    // animator is in.
    t.WriteAsset("animators/Wreck.json", R"({"parameters": {"Stage": {"type": "int"}},
        "states": {"Working": {"loop": true}, "Destroyed": {}},
        "transitions": [{"from": "Any", "to": "Destroyed", "when": [{"param": "Stage", "equals": 2}]}]})");
    Load(Target("Animated", "[-2, 1.7, 6]", R"({"type": "Animator", "fields": {"controller": "animators/Wreck.json"}},
                                            {"type": "HpMachine"})") + ", " +
         Target("Physical", "[2, 1.7, 6]", kMachine));
    for (const char* name : {"Animated", "Physical"}) {
        Look(name);
        // Ninety frames are nine shots of 10: 100 - 90 = 10, still a target.
        t.Run(90, kDt);
        EXPECT_FLOAT_EQ(Machine(name), 10) << name << " after 9 shots";
        EXPECT_EQ(t.Find(name)->tag, "goal");
        t.Run(10, kDt);
        EXPECT_FLOAT_EQ(Machine(name), 0) << name << " after 10 shots";
        EXPECT_EQ(t.Find(name)->tag, "Untagged");
        const float countdown = gun->targetTimeShot;
        t.Run(20, kDt);
        EXPECT_FLOAT_EQ(gun->targetTimeShot, countdown) << "a wreck is no target";
    }
    // The default type is wrecked through its Animator and gets no body; PhysicalType gets a
    // non-kinematic body and is left to gravity.
    EXPECT_EQ(t.Get<Animator>("Animated")->GetInteger("Stage"), 2);
    EXPECT_EQ(t.Get<Rigidbody>("Animated"), nullptr);
    ASSERT_NE(t.Get<Rigidbody>("Physical"), nullptr);
    EXPECT_FALSE(t.Get<Rigidbody>("Physical")->isKinematic);
    const float y = t.Find("Physical")->position().y;
    t.Run(10, kDt);
    EXPECT_LT(t.Find("Physical")->position().y, y) << "a physical wreck falls";
}

TEST(DestructibleObject, HitsUntilZero) {
    struct Case { std::vector<float> hits; bool broken; float left; };
    // Health starts at 99: 50 and 50 give 49 and then 0, not -1; 98 leaves 1 and the crate stands;
    // 5000 also stops at 0.
    const Case cases[] = {{{50, 50}, true, 0}, {{98}, false, 1}, {{99}, true, 0}, {{5000}, true, 0}};
    for (const Case& c : cases) {
        TestEngine t;
        ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Crate", "components": [{"type": "DestructibleObject"}]}]})"));
        t.Run(1);
        auto* crate = t.Get<DestructibleObject>("Crate");
        for (float hit : c.hits) crate->Damage(hit);
        // Read before the next frame, which removes a broken crate.
        EXPECT_FLOAT_EQ(crate->health().GetHp(), c.left);
        t.Run(1);
        EXPECT_EQ(t.Find("Crate") == nullptr, c.broken) << "first hit " << c.hits[0];
    }
}

TEST_F(WeaponTest, ReticleShowsTheShotCountdownFilling) {
    Load(Target("A", "[0, 1.7, 6]", kMachine));
    auto* reticle = head->AddComponent<GazeReticle>();
    Look("A");
    // 0.4 s of a 1 s period leaves 0.6 s, so the reticle shows 1 - 0.6 = 0.4.
    t.Run(4, kDt);
    // With an untouched countdown the next check would compare 0 with 0.
    ASSERT_LT(gun->targetTimeShot, gun->period());
    EXPECT_NEAR(reticle->progress(), 1 - gun->targetTimeShot / gun->period(), 1e-5);
    LookAtSky();
    t.Run(1, kDt);
    EXPECT_EQ(reticle->progress(), 0) << "empty while the gaze is off targets, though the countdown is kept";
}

}  // namespace
