// Blasts, blast damage, fireballs, wrecks, blast traps and the big falling rocket.

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "app/Sim.h"
#include "core/DestructibleObject.h"
#include "core/HpMachine.h"
#include "effects/CanBeDestroyed.h"
#include "effects/ExploAnim.h"
#include "effects/Explotion.h"
#include "effects/Trigger_explo.h"
#include "missions/HeadUpDisplay.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "tests/missions/HudScenes.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A blast object as the content makes them: tag "Explotion", a trigger sphere, the sweep.
std::string Blast(const std::string& name, const std::string& position, const std::string& fields) {
    // `position` and `fields` go in as JSON text. The trigger sphere keeps its radius of 1
    // whatever Radius the sweep is given in `fields`; the two are separate.
    return fmt::format(R"({{"name": "{}", "tag": "Explotion", "position": {}, "components": [
        {{"type": "SphereCollider", "fields": {{"isTrigger": true, "radius": 1}}}},
        {{"type": "Explotion", "fields": {}}}]}})",
                       name, position, fields);
}

// A box of debris (tag "Crash_block"), with a body of its own when `body` holds its fields.
std::string Debris(const std::string& name, const std::string& position, const std::string& body = "") {
    // An empty `body` leaves the Rigidbody out altogether. That difference matters: a blast
    // removes or flings debris without a body and leaves debris with one alone.
    const std::string rigidbody = body.empty() ? "" : R"(, {"type": "Rigidbody", "fields": )" + body + "}";
    return fmt::format(R"({{"name": "{}", "tag": "Crash_block", "position": {}, "scale": [0.3, 0.3, 0.3],
        "components": [{{"type": "BoxCollider"}}{}]}})",
                       name, position, rigidbody);
}

// Each test describes a small scene in JSON, runs a known number of frames and then looks at what
// is left, where it is and what was logged. Positions are chosen so that distance from the blast
// decides the outcome, and times are checked just before and just after a limit, because a
// lifetime may end a frame either way.
class ExplosionTest : public ::testing::Test {
protected:
    // Returns the result instead of asserting here, so that a test can wrap the call in
    // ASSERT_TRUE and stop itself; an ASSERT in a helper only leaves the helper.
    bool Load(const std::string& objects) {
        return t.LoadScene(R"({"objects": [)" + objects + "]}");
    }
    // Objects of that name that are still in the game (not on their way out).
    int Count(std::string_view name) {
        int n = 0;
        for (const auto& o : t.scene().objects()) n += o->name == name && !o->destroying();
        return n;
    }
    // Gives the first match or null. The scene owns the object, so the pointer is good only while
    // the object is in the game.
    GameObject* Live(std::string_view name) {
        for (const auto& o : t.scene().objects())
            if (o->name == name && !o->destroying()) return o.get();
        return nullptr;
    }

    TestEngine t;
};

// --- The blast's sweep ---------------------------------------------------------------------

TEST_F(ExplosionTest, EconomyModeRemovesNearDebrisInTheFirstFrame) {
    // With radius 3 around (0, 5, 0), North and East at 2 m and Below at 1.5 m are in reach, and
    // Far at 8 m is not. Held and Scenery are in reach at 2 m too, so only the body of the one and
    // the missing tag of the other can spare them. Economy mode is the default here; the next test
    // turns it off.
    ASSERT_TRUE(Load(Blast("Blast", "[0, 5, 0]", R"({"Radius": 3, "Force": 400})") + ", " +
                     Debris("North", "[0, 5, 2]") + ", " + Debris("East", "[2, 5, 0]") + ", " +
                     Debris("Below", "[0, 3.5, 0]") + ", " +
                     Debris("Held", "[-2, 5, 0]", R"({"useGravity": false})") + ", " +
                     Debris("Far", "[0, 5, 8]") + R"(, {"name": "Scenery", "position": [0, 5, -2],
                         "components": [{"type": "BoxCollider"}]})"));
    t.Run(1, kDt);
    EXPECT_EQ(t.Find("North"), nullptr);
    EXPECT_EQ(t.Find("East"), nullptr);
    EXPECT_EQ(t.Find("Below"), nullptr);
    ASSERT_NE(t.Find("Held"), nullptr) << "debris with a body of its own is left alone";
    EXPECT_EQ(t.Find("Held")->position(), Vec3(-2, 5, 0));
    EXPECT_NE(t.Find("Far"), nullptr) << "beyond the radius";
    EXPECT_NE(t.Find("Scenery"), nullptr) << "not debris";
}

TEST_F(ExplosionTest, WithoutEconomyDebrisIsFlungOutwardAndUpOnceAndGoneASecondLater) {
    // The same reach as before, but the debris gets a body and a push instead of being removed at
    // once.
    ASSERT_TRUE(Load(Blast("Blast", "[0, 5, 0]", R"({"Radius": 3, "Force": 400, "maxEconomyRam": false})") + ", " +
                     Debris("North", "[0, 5, 2]") + ", " + Debris("East", "[2, 5, 0]") + ", " +
                     Debris("West", "[-1.5, 5, 0.5]") + ", " +
                     Debris("Held", "[0, 5, -2]", R"({"useGravity": false})")));
    // The first sweep adds the bodies, so they can be looked up after one frame.
    t.Run(1, kDt);
    const char* const flung[] = {"North", "East", "West"};
    for (const char* name : flung) ASSERT_NE(t.Get<Rigidbody>(name), nullptr) << name;
    // Held has gravity off, so any speed at all could only come from the blast.
    EXPECT_EQ(t.Get<Rigidbody>("Held")->velocity(), Vec3(0)) << "a body it already had is not pushed";

    t.Run(2, kDt);  // the push has acted in a physics step
    float speedAfterPush[3];
    for (int i = 0; i < 3; ++i) {
        GameObject* d = t.Find(flung[i]);
        const Vec3 v = d->GetComponent<Rigidbody>()->velocity();
        // Measured from the blast's centre. Only the horizontal parts are compared, since gravity
        // changes the vertical speed from step to step.
        const Vec3 away = d->position() - Vec3(0, 5, 0);
        EXPECT_GT(glm::dot(Vec3(away.x, 0, away.z), Vec3(v.x, 0, v.z)), 0.0f) << flung[i] << " moves outward";
        EXPECT_GT(v.y, 0.0f) << flung[i] << " is lifted";
        // Kept for the check 30 frames later: a second push would change the horizontal speed,
        // while falling does not.
        speedAfterPush[i] = glm::length(Vec3(v.x, 0, v.z));
    }
    t.Run(30, kDt);  // the blast still sweeps them, but they have bodies now
    for (int i = 0; i < 3; ++i) {
        const Vec3 v = t.Get<Rigidbody>(flung[i])->velocity();
        EXPECT_NEAR(glm::length(Vec3(v.x, 0, v.z)), speedAfterPush[i], 1e-3f) << flung[i] << " is pushed once only";
    }
    // 1 + 2 + 30 = 33 frames have run, or 0.55 s, so this runs 0.4 s more and stops at 0.95 s. The
    // next 0.1 s ends at 1.05 s, which puts the one second limit between the two checks.
    t.RunSeconds(1.0 - 33 * kDt - 0.05, kDt);
    for (const char* name : flung) EXPECT_NE(t.Find(name), nullptr) << name << " lives a second";
    t.RunSeconds(0.1, kDt);
    for (const char* name : flung) EXPECT_EQ(t.Find(name), nullptr) << name << " is gone after a second";
    EXPECT_NE(t.Find("Held"), nullptr);
}

TEST_F(ExplosionTest, ABlastLivesTwoSecondsFromItsFirstFrameEvenWithRadius0) {
    // Debris boxes are 0.3 m wide. Touching spans z from -0.05 to 0.25 and so contains the blast's
    // centre; Near spans 0.45 to 0.75 and does not. With radius 0, only what covers the centre is
    // swept.
    ASSERT_TRUE(Load(Blast("Blast", "[0, 0, 0]", R"({"Radius": 0})") + ", " + Debris("Touching", "[0, 0, 0.1]") + ", " +
                     Debris("Near", "[0, 0, 0.6]")));
    t.Run(1, kDt);
    EXPECT_EQ(t.Find("Touching"), nullptr) << "it touches the centre";
    EXPECT_NE(t.Find("Near"), nullptr);
    // One frame and 1.95 s make about 1.97 s, just short of the 2 s; the 0.1 s below goes past it.
    t.RunSeconds(1.95, kDt);
    EXPECT_NE(t.Find("Blast"), nullptr);
    t.RunSeconds(0.1, kDt);
    EXPECT_EQ(t.Find("Blast"), nullptr);
}

// --- Wrecks --------------------------------------------------------------------------------

class WreckTest : public ExplosionTest {
protected:
    void SetUp() override {
        // Written in SetUp so that the file is there before a test loads a scene that names it.
        t.WriteTemplate("templates/Wreck.json", R"({"object": {"name": "Wreck"}})");
    }
    // A wreckable barrel; `components` may add colliders.
    static std::string Barrel(const std::string& name, const std::string& position, const std::string& wreck,
                              const std::string& components = R"({"type": "BoxCollider"})") {
        // A comma follows `components` in the text, so it must hold at least one component.
        // `wreck` is JSON too: a template reference or null. The 30 degree turn about y makes a
        // later turn about the object's own x axis differ from one about the world's.
        return fmt::format(R"({{"name": "{}", "position": {}, "rotation": [0, 30, 0], "components": [
            {}, {{"type": "CanBeDestroyed", "fields": {{"destroyed": {}}}}}]}})",
                           name, position, components, wreck);
    }
    static constexpr const char* kWreck = R"({"template": "templates/Wreck.json"})";
};

TEST_F(WreckTest, ABlastWrecksTheObjectOnceAndAwards1000) {
    ASSERT_TRUE(Load(HudObjects() + ", " +
                     Barrel("Barrel", "[1, 0, 0]", kWreck, R"({"type": "BoxCollider"}, {"type": "SphereCollider"})") + ", " +
                     Barrel("Beyond", "[9, 0, 0]", kWreck)));
    // A few frames for the display to start before its points are read.
    t.Run(3, kDt);
    auto* hud = t.Get<HeadUpDisplay>("UI");
    const int shown = hud->point;
    // Taken while the barrel still exists. Multiplying on the right turns it in the barrel's own
    // frame; on the left it would turn about the world's x axis.
    const Quat turned = t.Find("Barrel")->rotation() * EulerDegrees(90, 0, 0);
    // Two blasts in one frame, each reaching both colliders of the barrel.
    GameObject* first = t.scene().CreateObject("Blast1");
    // Both blasts are made between two frames, after the scene has started, so their first sweeps
    // fall in the same frame. The barrel at 1 m is within their radius of 3, Beyond at 9 m is not.
    first->tag = "Explotion";
    first->AddComponent<Explotion>()->Radius = 3;
    GameObject* second = t.scene().CreateObject("Blast2");
    second->AddComponent<Explotion>()->Radius = 3;
    t.Run(1, kDt);

    EXPECT_EQ(t.Find("Barrel"), nullptr);
    ASSERT_EQ(Count("Wreck"), 1) << "one wreck, though two blasts reached two colliders";
    GameObject* wreck = Live("Wreck");
    EXPECT_NEAR(glm::length(wreck->position() - Vec3(1, 0, 0)), 0.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(wreck->rotation(), turned)), 1.0f, 1e-5f) << "turned 90 degrees about its own x axis";
    // The award goes to point_stage, and once: a second wrecking would show as 2000 more.
    EXPECT_EQ(hud->point_stage, shown + CanBeDestroyed::kAward);
    EXPECT_NE(t.Find("Beyond"), nullptr);
}

TEST_F(WreckTest, DeadWithoutAWreckTemplateOrADisplayStillRemovesTheObject) {
    ASSERT_TRUE(Load(Barrel("Barrel", "[0, 0, 0]", "null")));
    t.Run(1, kDt);
    auto* barrel = t.Get<CanBeDestroyed>("Barrel");
    // Point is a field of its own, with 100 as its default; the award tested above comes from
    // kAward.
    EXPECT_EQ(barrel->Point, 100);
    barrel->Dead();
    barrel->Dead();  // no guard: a second call in the same frame goes through again
    // The object is still there after Dead and goes with the next frame, so its fields can be read
    // here.
    EXPECT_TRUE(barrel->Idestroyed);
    // Dead ran twice but the warning is logged once.
    EXPECT_EQ(t.log().CountExact("CanBeDestroyed on 'Barrel': template 'destroyed' is not set; no copy made"), 1u);
    t.Run(1, kDt);
    EXPECT_EQ(t.Find("Barrel"), nullptr);
}

// --- Blast damage --------------------------------------------------------------------------

TEST_F(ExplosionTest, BlastDamageBreaksDestructibleObjectsOncePerEntryAndNothingElse) {
    t.WriteTemplate("templates/Splinters.json", R"({"object": {"name": "Splinters"}})");
    // The %s marks are filled by hand rather than by fmt, so the JSON braces need no doubling.
    const std::string crate = R"({"name": "%s", "position": %s, "components": [%s,
        {"type": "DestructibleObject", "fields": {"effects": [{"template": "templates/Splinters.json"}]}}]})";
    auto object = [&](const char* name, const char* position, const char* colliders) {
        // Each replace fills the first mark left, so the three calls must follow the order of the
        // text: name, position, colliders.
        std::string s = crate;
        s.replace(s.find("%s"), 2, name);
        s.replace(s.find("%s"), 2, position);
        s.replace(s.find("%s"), 2, colliders);
        return s;
    };
    // All targets stand 1 m from the blast, inside its trigger sphere of radius 2. The blast has
    // ExploDamage but no Explotion, so whatever happens comes from entering that sphere and not
    // from a sweep.
    ASSERT_TRUE(Load(object("TwoColliders", "[1, 0, 0]", R"({"type": "BoxCollider"}, {"type": "SphereCollider", "fields": {"radius": 0.3}})") +
                     ", " + object("Volume", "[-1, 0, 0]", R"({"type": "BoxCollider", "fields": {"isTrigger": true}})") +
                     R"(, {"name": "Machine", "position": [0, 0, 1], "components": [{"type": "BoxCollider"},
                         {"type": "HpMachine", "fields": {"type": "PhysicalType"}}]})"
                     R"(, {"name": "Blast", "tag": "Explotion", "components": [
                         {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 2}}, {"type": "ExploDamage"}]})"));
    // Entering a trigger is noticed in a physics step, and not every frame has one, so several
    // frames are run.
    t.Run(10, kDt);
    EXPECT_EQ(t.Find("TwoColliders"), nullptr) << "1000 breaks it";
    EXPECT_EQ(Count("Splinters"), 1) << "broken once, though two of its colliders entered";
    EXPECT_NE(t.Find("Volume"), nullptr) << "trigger volumes are not hit";
    // 100 is the machine's starting health, so it took nothing.
    EXPECT_EQ(t.Get<HpMachine>("Machine")->health, 100.0f) << "a blast hits only destructible objects";
}

// --- Fireballs -----------------------------------------------------------------------------

TEST_F(ExplosionTest, TheFireballCyclesItsColoursGrowsAndFadesForFiveSeconds) {
    ASSERT_TRUE(Load(R"({"name": "Fireball", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Sphere"}},
        {"type": "ExploAnim", "fields": {"loopduration": 1.5}}]})"));
    t.Run(90, kDt);
    auto* anim = t.Get<ExploAnim>("Fireball");
    auto* renderer = t.Get<MeshRenderer>("Fireball");
    // 90 frames are 1.5 s: ramptime counts up to 1.5, and alphatime falls by half a unit a second
    // to 1 - 0.75 = 0.25.
    EXPECT_NEAR(anim->ramptime, 90 * kDt, 1e-4f);
    EXPECT_NEAR(anim->alphatime, 1 - 0.5f * 90 * kDt, 1e-4f);
    ASSERT_TRUE(renderer->hasPrivateMaterial()) << "its own copy of the material";
    const Material& m = renderer->drawnMaterial();
    // The last frame's game time (the clock moves on at the end of each frame).
    const float tt = static_cast<float>(t->time.time - kDt) / 1.5f;
    // Three sine waves a third of a turn apart, each raised by 0.25. The sines cancel out, so the
    // sum stays at 3 * 0.25 = 0.75 and dividing by it never meets zero. A single wave can dip to
    // -0.25, so one channel may be negative.
    const float a = 0.5f * std::sin(6.2831855f * tt) + 0.25f;
    const float b = 0.5f * std::sin(6.2831855f * (tt + 0.33333334f)) + 0.25f;
    const float c = 0.5f * std::sin(6.2831855f * (tt + 0.6666667f)) + 0.25f;
    const Vec4 channels = m.GetVector("_ChannelFactor");
    EXPECT_NEAR(a + b + c, 0.75f, 1e-5f);
    EXPECT_NEAR(channels.x, a / (a + b + c), 1e-5f);
    EXPECT_NEAR(channels.y, b / (a + b + c), 1e-5f);
    EXPECT_NEAR(channels.z, c / (a + b + c), 1e-5f);
    EXPECT_EQ(channels.w, 0.0f);
    // Compared exactly, because the material gets the component's own values and nothing is worked
    // out again.
    EXPECT_EQ(m.GetVector("_Range"), Vec4(anim->ramptime, 0.2f, 0, 0));
    EXPECT_EQ(m.GetFloat("_ClipRange"), anim->alphatime);

    // 1.5 s have passed, so 3.45 s more stop at 4.95 s. There alphatime is 1 - 2.475 = -1.475: it
    // is not held at zero but runs on below it.
    t.RunSeconds(5 - 90 * kDt - 0.05, kDt);
    EXPECT_NE(t.Find("Fireball"), nullptr);
    EXPECT_NEAR(anim->alphatime, -1.5f, 0.05f);
    t.RunSeconds(0.1, kDt);
    EXPECT_EQ(t.Find("Fireball"), nullptr);
}

TEST_F(ExplosionTest, AFireballWithoutLoopDurationOrRendererSaysSo) {
    ASSERT_TRUE(Load(R"({"name": "Unset", "components": [{"type": "MeshRenderer"}, {"type": "ExploAnim"}]},
                        {"name": "Bare", "components": [{"type": "ExploAnim", "fields": {"loopduration": 1}}]})"));
    t.Run(30, kDt);
    // An unset loopduration is 0. Dividing the time by it gives infinity or NaN, and the sine of
    // either is NaN, which spreads to the channels.
    const Vec4 channels = t.Get<MeshRenderer>("Unset")->drawnMaterial().GetVector("_ChannelFactor");
    EXPECT_FALSE(std::isfinite(channels.x) && std::isfinite(channels.y) && std::isfinite(channels.z));
    // Thirty frames have run, yet the message appears once.
    EXPECT_EQ(t.log().CountExact("ExploAnim on 'Bare': no MeshRenderer on its object; the fireball is not drawn"), 1u);
    t.RunSeconds(5, kDt);
    EXPECT_EQ(t.Find("Bare"), nullptr) << "it still goes after 5 s";
}

// --- Blast traps ---------------------------------------------------------------------------

class TrapTest : public ExplosionTest {
protected:
    void SetUp() override {
        // Radius 5 differs from both the trap's 8 and the 2.5 written back to the template, so
        // either change shows. The Plain template has no Explotion and serves the case where there
        // is no radius to set.
        t.WriteTemplate("templates/Blast.json", R"({"object": {"name": "TrapBlast", "tag": "Explotion",
            "components": [{"type": "Explotion", "fields": {"Radius": 5}}]}})");
        t.WriteTemplate("templates/Plain.json", R"({"object": {"name": "NoSweep", "tag": "Explotion"}})");
        t.WriteTemplate("templates/Flash.json", R"({"object": {"name": "Flash"}})");
    }
    bool LoadTrap(const std::string& exp, const std::string& rend) {
        // `exp` and `rend` are JSON text, either a template reference or null. The player starts
        // 24 m from the trap, well outside its 2 m box. The turned trap lets a test see that the
        // blast takes over its rotation.
        if (!Load(fmt::format(R"({{"name": "Player", "tag": "Player", "position": [0, 0, -20],
                "components": [{{"type": "CapsuleCollider"}}]}},
            {{"name": "Trap", "position": [0, 0, 4], "rotation": [0, 90, 0], "components": [
                {{"type": "BoxCollider", "fields": {{"isTrigger": true, "size": [2, 2, 2]}}}},
                {{"type": "Trigger_explo", "fields": {{"Exp": {}, "Exp_Rend": {},
                  "PacrSys_Fire": "Trap/Fire", "PacrSys_Exp": "Trap/Exp"}}}}],
              "children": [{{"name": "Fire"}}, {{"name": "Exp"}}]}})",
                              exp, rend)))
            return false;
        // One frame for the trap to start; after it the children Fire and Exp are switched off
        // until the trap is set off.
        t.Run(1, kDt);
        return true;
    }
    // Two frames: at 60 frames a second, not every frame has a physics step.
    void Enter() {
        t.Find("Player")->SetPosition({0, 0, 4});
        t.Run(2, kDt);
    }
    void Leave() {
        // Leaving needs a physics step as well; without one the next Enter would not count as a
        // new entry.
        t.Find("Player")->SetPosition({0, 0, -20});
        t.Run(2, kDt);
    }
    static constexpr const char* kBlast = R"({"template": "templates/Blast.json"})";
    static constexpr const char* kFlash = R"({"template": "templates/Flash.json"})";
};

TEST_F(TrapTest, EachEntryOfThePlayerSetsItOffWithRadius8AndLeavesTheTemplateAt2_5) {
    ASSERT_TRUE(LoadTrap(kBlast, kFlash));
    EXPECT_FALSE(t.Find("Trap/Fire")->activeSelf());
    EXPECT_FALSE(t.Find("Trap/Exp")->activeSelf());
    Enter();
    EXPECT_TRUE(t.Find("Trap/Fire")->activeSelf());
    EXPECT_TRUE(t.Find("Trap/Exp")->activeSelf());
    ASSERT_EQ(Count("TrapBlast"), 1);
    ASSERT_EQ(Count("Flash"), 1);
    GameObject* blast = Live("TrapBlast");
    // The copy gets the trap's radius, not the 5 its template was loaded with.
    EXPECT_EQ(blast->GetComponent<Explotion>()->Radius, Trigger_explo::kTrapRadius);
    EXPECT_NEAR(glm::length(blast->position() - Vec3(0, 0, 4)), 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(blast->rotation(), t.Find("Trap")->rotation())), 1.0f, 1e-5f);

    std::vector<LoadProblem> problems;
    // Asking for the template again gives the same shared object the trap used, so a change the
    // trap made to it can be seen here.
    GameObject* original = t->assets().Template("templates/Blast.json", problems);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->GetComponent<Explotion>()->Radius, Trigger_explo::kTemplateRadius) << "5 before; 2.5 now";
    // Placed at z 40, far from the trap; it has to take the template's changed radius from the
    // moment it is made.
    GameObject* later = t.scene().Instantiate(*original, Vec3(0, 0, 40), Quat(1, 0, 0, 0));
    EXPECT_EQ(later->GetComponent<Explotion>()->Radius, 2.5f) << "later blasts from the template reach 2.5 m";

    Leave();
    Enter();
    // One from the first entry, `later`, and one from the second entry. Only a few frames have
    // passed, so the first blast's 2 s are not over.
    EXPECT_EQ(Count("TrapBlast"), 3) << "no once-only guard: the second entry blows it again";
    EXPECT_EQ(Count("Flash"), 2);
}

TEST_F(TrapTest, AMissingTemplateOrABlastWithoutExplotionIsSaidOnceAndTheRestGoesOn) {
    ASSERT_TRUE(LoadTrap("null", kFlash));
    Enter();
    Leave();
    Enter();
    EXPECT_EQ(Count("Flash"), 2) << "the visible part still comes";
    // Two entries, one message: it is not repeated each time the trap goes off.
    EXPECT_EQ(t.log().CountExact("Trigger_explo on 'Trap': template 'Exp' is not set; no copy made"), 1u);

    // The second half loads another trap with the same name, so the messages of the first must go
    // before new ones are counted.
    t.log().ClearCaptured();
    ASSERT_TRUE(LoadTrap(R"({"template": "templates/Plain.json"})", "null"));
    Enter();

    Leave();
    Enter();
    EXPECT_EQ(Count("NoSweep"), 2) << "the blast is copied all the same";

    EXPECT_EQ(t.log().CountExact("Trigger_explo on 'Trap': template 'Exp' has no Explotion; its blast radius is not set"), 1u);
    EXPECT_EQ(t.log().CountExact("Trigger_explo on 'Trap': template 'Exp_Rend' is not set; no copy made"), 1u);
}

// --- The big rocket ------------------------------------------------------------------------

TEST_F(ExplosionTest, TheBigRocketFallsWhenThePlayerArrivesAndIsReplacedWhenItReachesT) {
    t.WriteTemplate("templates/Burnt.json", R"({"object": {"name": "BurntRocket"}})");
    // The rocket has a solid box and a trigger box that sticks out 0.1 m on each side, so it can
    // notice the pad while the solid box rests on it. It is held up by having gravity off. Its
    // lower face is at 8 - 1.5 = 6.5 and the pad's top at 1, which leaves about 5.5 m to fall.
    ASSERT_TRUE(Load(R"({"name": "Player", "tag": "Player", "position": [0, 0, -20], "components": [{"type": "CapsuleCollider"}]},
        {"name": "Rocket", "position": [0, 8, 0], "components": [
            {"type": "BoxCollider", "fields": {"size": [1, 3, 1]}}, {"type": "Rigidbody", "fields": {"useGravity": false}},
            {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [1.2, 3.2, 1.2]}},
            {"type": "Big_explo", "fields": {"destroyed": {"template": "templates/Burnt.json"}}}]},
        {"name": "Arrival", "position": [0, 0, 6], "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 2, 4]}},
            {"type": "Big_explo_active", "fields": {"Big_ROKET": "Rocket"}}]},
        {"name": "Target", "tag": "T", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [4, 1, 4]}}]})"));
    t.RunSeconds(1, kDt);
    EXPECT_NEAR(t.Find("Rocket")->position().y, 8.0f, 1e-4f) << "held in the air";
    // Moves the player into the arrival volume, which is what lets the rocket go.
    t.Find("Player")->SetPosition({0, 0, 6});
    t.RunSeconds(3, kDt);
    EXPECT_EQ(t.Find("Rocket"), nullptr);
    ASSERT_EQ(Count("BurntRocket"), 1) << "one destroyed version, though the rocket stays in contact";
    // The burnt version appears lower than the rocket hung, so it was made where the rocket came
    // down and not where it started.
    EXPECT_LT(Live("BurntRocket")->position().y, 8.0f);
}

// --- Validation ----------------------------------------------------------------------------

TEST_F(ExplosionTest, ValidateWarnsAboutEmptyTemplatesAndAStillFireball) {
    // With no fields given, loopduration stays 0, which is what the validator warns about.
    t.WriteTemplate("templates/Fireball.json", R"({"object": {"name": "Fireball", "components": [{"type": "ExploAnim"}]}})");
    // The scene file gives no templates at all, so every template field of the two components is
    // reported under its own name.
    t.WriteAsset("scenes/Traps.json", R"({"objects": [{"name": "Trap", "components": [{"type": "Trigger_explo"}]},
        {"name": "Barrel", "components": [{"type": "CanBeDestroyed"}]}]})");
    // The validator prints its findings, so standard output is captured around the call. Each
    // capture must be closed by GetCapturedStdout before another one starts.
    testing::internal::CaptureStdout();
    const int rc = RunValidate(t.assetsDir());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << "warnings do not fail the check";
    // Each text is looked for on its own, so the order of the warnings and the wording around them
    // are free to change. On a failure the whole output is printed.
    for (const char* warning : {"Fireball.json: 'Fireball' ExploAnim: loopduration is 0",
                                "Traps.json: 'Trap' Trigger_explo.Exp: no template set",
                                "Traps.json: 'Trap' Trigger_explo.Exp_Rend: no template set",
                                "Traps.json: 'Barrel' CanBeDestroyed.destroyed: no template set"})
        EXPECT_NE(out.find(warning), std::string::npos) << warning << "\n" << out;
}

}  // namespace
