// Alarms, searchlights, pushes, objects switched on, colliders given to children, and objects
// removed after a number of frames or seconds.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "effects/Carefully.h"
#include "effects/Projector.h"
#include "effects/SetColliders.h"
#include "effects/goil_object_delete.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Light.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

bool Load(TestEngine& t, const std::string& objects) { return t.LoadScene(R"({"objects": [)" + objects + "]}"); }

// --- The alarm -----------------------------------------------------------------------------

class AlarmTest : public ::testing::Test {
protected:
    // `alarmFields` lands directly behind the "light" field, so it must be empty or begin with a
    // comma. The lamp is loaded green, so a white or red reading later shows that the colour was
    // written during the run. The player starts at z = -20, well outside the door's trigger, which
    // reaches from z = 4 to z = 6.
    bool LoadAlarm(const std::string& alarmFields, float intensity = 1) {
        return Load(t, fmt::format(R"({{"name": "Player", "tag": "Player", "position": [0, 0, -20],
                "components": [{{"type": "CapsuleCollider"}}]}},
            {{"name": "Lamp", "position": [0, 3, 0], "components": [
              {{"type": "Light", "fields": {{"color": [0, 1, 0, 1], "intensity": {}}}}},
              {{"type": "AudioSource", "fields": {{"loop": true}}}},
              {{"type": "Carefully", "fields": {{"light": "Lamp"{}}}}}]}},
            {{"name": "Door", "position": [0, 0, 5], "components": [
              {{"type": "BoxCollider", "fields": {{"isTrigger": true, "size": [2, 2, 2]}}}},
              {{"type": "Carefully_activate", "fields": {{"Carefully_act": "Lamp"}}}}]}})",
                                   intensity, alarmFields));
    }
    Carefully& alarm() { return *t.Get<Carefully>("Lamp"); }
    Light& lamp() { return *t.Get<Light>("Lamp"); }
    bool siren() { return t.Get<AudioSource>("Lamp")->enabled(); }
    // Walks the player into the door's volume and runs frames until the alarm has heard it; that
    // frame is the alarm's first.
    void Enter() {
        // The centre of the door's trigger. The contact may reach the alarm only after a frame or
        // more, so up to three are run, stopping at the one that sets On_Carefully; extra frames
        // would shift the numbers Watch records.
        t.Find("Player")->SetPosition({0, 0, 5});
        for (int i = 0; i < 3 && !alarm().On_Carefully; ++i) t.Run(1, kDt);
        ASSERT_TRUE(alarm().On_Carefully);
        first = t->time.frameCount;
    }
    // Runs `frames` frames of `dt`, noting in which frame of the alarm (the entry's is 1) each
    // blink happened and the intensity it left.
    void Watch(int frames, float dt = kDt) {
        for (int f = 0; f < frames; ++f) {
            // Both values are read before the frame, because a blink shows only as a difference
            // across it. The last blink puts the count back to 0 and clears On_Carefully in the
            // same frame. A frame that begins with the alarm off records nothing.
            const int before = alarm().On_Carefully_timer;
            const bool running = alarm().On_Carefully;
            t.Run(1, dt);
            if (running && (alarm().On_Carefully_timer != before || !alarm().On_Carefully)) {
                // The first frame watched after Enter gives 1 + 1 = 2, so five watched frames
                // reach the blink of frame 6.
                blinkFrames.push_back(static_cast<int>(t->time.frameCount - first + 1));
                intensities.push_back(lamp().intensity);
            }
        }
    }
    // Every sixth frame of the alarm from the sixth, `count` of them.
    static std::vector<int> EverySixth(int count) {
        std::vector<int> frames;
        for (int i = 1; i <= count; ++i) frames.push_back(6 * i);
        return frames;
    }

    TestEngine t;
    // Frame number that counts as the alarm's frame 1. Enter sets it; a test that starts its own
    // count has to set it before calling Watch.
    uint64_t first = 0;
    std::vector<int> blinkFrames;
    std::vector<float> intensities;
};

TEST_F(AlarmTest, ThirtyBlinksSixFramesApartFlippingTheIntensityThenQuietWhite) {
    ASSERT_TRUE(LoadAlarm(""));
    t.Run(2, kDt);
    EXPECT_EQ(lamp().color, (Color{1, 1, 1, 1})) << "quiet: white";
    EXPECT_FALSE(siren());
    Enter();
    // The count starts at 5 and the entry's frame takes one off. It reaches 0 in frame 5 and -1 in
    // frame 6, which is the blink.
    EXPECT_EQ(alarm().Timer, 4) << "the frame of the entry counts";
    Watch(5);
    EXPECT_EQ(lamp().color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(siren());
    // With the five before, this covers alarm frames 2 to 186: the 30th blink at 6 x 30 = 180, and
    // six more frames in which a 31st would show up.
    Watch(180);
    EXPECT_EQ(blinkFrames, EverySixth(30)) << "the 30th in frame 180";
    // The lamp was loaded at 1, so the first blink goes to 8 and the second back to 1. Blink 30
    // has index 29, which is odd, and leaves 1.
    for (size_t i = 0; i < intensities.size(); ++i) EXPECT_EQ(intensities[i], i % 2 == 0 ? 8.0f : 1.0f) << "blink " << i + 1;
    EXPECT_FALSE(alarm().On_Carefully);
    EXPECT_EQ(alarm().On_Carefully_timer, 0);
    EXPECT_EQ(lamp().color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(lamp().intensity, 1.0f) << "the last blink's intensity stays";
    EXPECT_FALSE(siren());
}

TEST_F(AlarmTest, ALampStartingAt8EndsAt8AndAnEndedAlarmStartsAgainFromNothing) {
    ASSERT_TRUE(LoadAlarm("", 8));
    Enter();
    // From 8 the flips run the other way, 1 first and then 8. Thirty is an even number, so the
    // lamp ends where it began.
    Watch(185);
    ASSERT_EQ(intensities.size(), 30u);
    EXPECT_EQ(intensities[0], 1.0f);
    EXPECT_EQ(intensities[1], 8.0f);
    EXPECT_EQ(lamp().intensity, 8.0f);
    // The player has to leave, with frames for that to be noticed, before coming back can count as
    // a new entry.
    t.Find("Player")->SetPosition({0, 0, -20});
    t.Run(3, kDt);
    Enter();
    EXPECT_EQ(alarm().On_Carefully_timer, 0);
    blinkFrames.clear();
    Watch(12);
    EXPECT_EQ(blinkFrames, EverySixth(2)) << "a new alarm of its own";
}

TEST_F(AlarmTest, EnteringAgainWhileItRunsChangesNothing) {
    ASSERT_TRUE(LoadAlarm(""));
    Enter();
    Watch(40);
    t.Find("Player")->SetPosition({0, 0, -20});
    // The frames outside are watched too: 40 + 3 + 77 = 120, ending at alarm frame 121, just past
    // blink 20. A countdown restarted by the second entry would move the later blinks off the
    // multiples of six.
    Watch(3);
    t.Find("Player")->SetPosition({0, 0, 5});
    Watch(77);
    EXPECT_EQ(blinkFrames, EverySixth(20)) << "the count and the cadence went on";
    EXPECT_TRUE(alarm().On_Carefully);
}

TEST_F(AlarmTest, AnAlarmWithoutAnEndBlinksOnAndALongFrameCountsTwice) {
    ASSERT_TRUE(LoadAlarm(R"(, "Off_Carefully_timer": 0)"));
    Enter();
    // Alarm frames 2 to 606, and 606 / 6 = 101 blinks, far past the 30 at which the default alarm
    // ends.
    Watch(605);
    EXPECT_EQ(blinkFrames.size(), 101u);
    EXPECT_TRUE(alarm().On_Carefully) << "0 blinks is never reached again";
    EXPECT_EQ(alarm().SetTimer_fuc(), 5);
    blinkFrames.clear();
    // Makes the next frame number 1, whereas after Enter the entry's own frame has that number.
    first = t->time.frameCount + 1;
    Watch(3, 1.5f);  // 2 ticks a frame: 3, 1, -1
    EXPECT_EQ(blinkFrames, (std::vector<int>{3}));
}

TEST_F(AlarmTest, ALampMissingFromTheContentIsSaidOnce) {
    ASSERT_TRUE(Load(t, R"({"name": "Lamp", "components": [{"type": "Carefully"}]})"));
    t.Run(2, kDt);
    // There is no door in this scene, so the flag is set by hand. Sixty frames leave room for ten
    // blinks, so a message repeated per frame or per blink would be counted more than once.
    alarm().On_Carefully = true;
    t.Run(60, kDt);
    size_t lines = 0;
    for (const std::string& line : t.log().Captured()) lines += line.find("Carefully.Update on 'Lamp'") != std::string::npos;
    EXPECT_EQ(lines, 1u);
}

// --- Removal after frames or seconds -------------------------------------------------------

struct RemovalCase {
    const char* name;
    std::string component;
    float dt;
    // 0 skips the presence check, for an object that goes in the very first frame.
    int presentAfter;  // frames after which the object is still there
    int goneAfter;     // frames after which it is gone
};

class RemovalTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemovalTest, TheObjectGoesInItsFrame) {
    const RemovalCase& c = GetParam();
    TestEngine t;
    ASSERT_TRUE(Load(t, R"({"name": "Doomed", "components": [)" + c.component + "]}"));
    if (c.presentAfter > 0) {
        t.Run(c.presentAfter, c.dt);
        EXPECT_NE(t.Find("Doomed"), nullptr);
    }
    // The cases below keep the two counts one apart, which pins the removal to a single frame.
    t.Run(c.goneAfter - c.presentAfter, c.dt);
    EXPECT_EQ(t.Find("Doomed"), nullptr);
}

// The frame countdown has to fall below 0: 300 ticks leave 0 and frame 301 makes it -1. Frames of
// 1.5 s take two ticks each, so 5 goes 3, 1, -1 and the third frame removes the object. For
// DestroyTimer six frames of 0.25 s add up to exactly 1.5 s, and the object goes in the seventh.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalTest,
    ::testing::Values(RemovalCase{"FramesDefault", R"({"type": "goil_object_delete"})", kDt, 300, 301},
                      RemovalCase{"FramesLongFrames", R"({"type": "goil_object_delete", "fields": {"Timer": 5}})", 1.5f, 2, 3},
                      RemovalCase{"SecondsZero", R"({"type": "DestroyTimer"})", kDt, 0, 1},
                      RemovalCase{"Seconds", R"({"type": "DestroyTimer", "fields": {"time": 1.5}})", 0.25f, 6, 7}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RemovalTest, SetTimerPutsTheFrameCountBack) {
    TestEngine t;
    ASSERT_TRUE(Load(t, R"({"name": "Doomed", "components": [{"type": "goil_object_delete"}]})"));
    t.Run(250, kDt);
    auto* countdown = t.Get<goil_object_delete>("Doomed");
    // 250 of the 300 frames are used up, so 50 are left. Still being there 100 frames after this
    // call shows that the new count replaced the old one.
    EXPECT_EQ(countdown->SetTimer_fuc(), 100);
    t.Run(100, kDt);
    EXPECT_NE(t.Find("Doomed"), nullptr);
    t.Run(1, kDt);
    EXPECT_EQ(t.Find("Doomed"), nullptr);
}

// --- Colliders for children ----------------------------------------------------------------

TEST(SetCollidersTest, ChildrenGetBoxesAndGoWithTheObjectWhileAChildlessOneStays) {
    TestEngine t;
    ASSERT_TRUE(Load(t, R"({"name": "Shelf", "components": [{"type": "SetColliders"}], "children": [{"name": "A"}, {"name": "B"}]},
        {"name": "Bare", "components": [{"type": "SetColliders", "fields": {"_SetColliders": true}}]})"));
    t.Run(5, kDt);
    EXPECT_NE(t.Find("Shelf"), nullptr) << "not requested";
    EXPECT_NE(t.Find("Bare"), nullptr) << "no children: nothing happens, every frame";

    GameObject* shelf = t.Find("Shelf");
    auto* work = shelf->GetComponent<SetColliders>();
    work->_SetColliders = true;
    // Running a whole frame instead would remove the shelf before its children's boxes could be
    // inspected.
    work->Update();  // as in a frame: the boxes come at once, the removal at the frame's end
    ASSERT_EQ(shelf->children().size(), 2u);
    for (const GameObject* child : shelf->children()) EXPECT_NE(child->GetComponent<BoxCollider>(), nullptr) << child->name;
    EXPECT_TRUE(shelf->destroying());
    t.Run(1, kDt);
    EXPECT_EQ(t.Find("Shelf"), nullptr);
    EXPECT_EQ(t.Find("Shelf/A"), nullptr) << "the children went with it";
}

// --- The searchlight -----------------------------------------------------------------------

TEST(ProjectorTest, FollowsItsTargetUntilAContactWhileTheWatchedObjectIsAVertoGoal) {
    TestEngine t;
    ASSERT_TRUE(Load(t, R"({"name": "Target", "position": [10, 0, 10]},
        {"name": "Helicopter", "tag": "Untagged"},
        {"name": "Visitor", "position": [0, 0, -20], "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}}]},
        {"name": "Light", "position": [0, 5, 0], "components": [
          {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 2}},
          {"type": "Projector", "fields": {"pj": "Target", "noSee": "Helicopter"}}]})"));
    GameObject* light = t.Find("Light");
    // Cosine of the angle between the light's facing and the line to `p`, 1 when it points
    // straight there. The cosine is flat near 1, so a tolerance of 1e-5 still admits about a
    // quarter of a degree.
    auto aimsAt = [&](const Vec3& p) { return glm::dot(light->forward(), glm::normalize(p - light->position())); };
    t.Run(1, kDt);
    EXPECT_NEAR(aimsAt({10, 0, 10}), 1.0f, 1e-5f);
    EXPECT_EQ(t.Get<Projector>("Light")->First_sast.TryGet(), light);

    t.Find("Visitor")->SetPosition({0, 5, 0});  // a contact while the helicopter is not a VertoGoal
    t.Run(3, kDt);
    // The visitor has to be out of the trigger again, so that its later return is a new contact.
    t.Find("Visitor")->SetPosition({0, 0, -20});
    t.Run(3, kDt);
    t.Find("Target")->SetPosition({-10, 0, 10});
    t.Run(1, kDt);
    EXPECT_NEAR(aimsAt({-10, 0, 10}), 1.0f, 1e-5f) << "still following";

    t.Find("Helicopter")->tag = "VertoGoal";
    t.Find("Visitor")->SetPosition({0, 5, 0});
    t.Run(3, kDt);
    EXPECT_FALSE(t.Get<Projector>("Light")->Projector_move);
    // Seen from the light, the directions to the old and the new place have a cosine of -175 /
    // 225, about -0.78, so a light that still followed would clearly fail the check below.
    t.Find("Target")->SetPosition({10, 0, -10});
    t.Run(10, kDt);
    EXPECT_NEAR(aimsAt({-10, 0, 10}), 1.0f, 1e-5f) << "stopped, it keeps its facing";
    for (const float f : {light->forward().x, light->forward().y, light->forward().z}) EXPECT_TRUE(std::isfinite(f));
}

// --- A push, an object switched on, a lantern ------------------------------------------------

TEST(SceneryTest, APushAlongForwardWithItsSoundAndAnObjectSwitchedOnAtStart) {
    TestEngine t;
    std::filesystem::create_directories(t.assetsDir() / "sounds");
    std::filesystem::copy_file(std::filesystem::path(VR_SOURCE_ASSETS) / "sounds/explosion.wav",
                               t.assetsDir() / "sounds/push.wav");
    // Gravity is off and the two bodies stand 10 units apart, so the velocities read below come
    // from the push alone.
    ASSERT_TRUE(Load(t, R"({"name": "Cart", "rotation": [0, 90, 0], "components": [
          {"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"useGravity": false}},
          {"type": "AudioSource", "fields": {"clip": "sounds/push.wav", "playOnAwake": false}},
          {"type": "PhysicaForce", "fields": {"thrust": 50, "test": true}}]},
        {"name": "Idle", "position": [0, 0, 10], "components": [
          {"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"useGravity": false}},
          {"type": "PhysicaForce"}]},
        {"name": "Flames", "active": false},
        {"name": "Starter", "components": [{"type": "AnimExplosionOn", "fields": {"onObj": "Flames"}}, {"type": "Fonar"}]})"));
    t.Run(3, kDt);
    // The expected speed is 50 x 0.02 / 1 = 1. Three frames last 0.05 s, longer than one such
    // step, so a push repeated in each step would read higher.
    const Vec3 v = t.Get<Rigidbody>("Cart")->velocity();
    EXPECT_NEAR(v.x, 50 * 0.02f, 1e-3f) << "one physics step of 50 N on 1 kg, along its forward axis (+X)";
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    EXPECT_TRUE(t.Get<AudioSource>("Cart")->isPlaying());
    EXPECT_EQ(t.Get<Rigidbody>("Idle")->velocity(), Vec3(0)) << "without test it waits for addForce";
    EXPECT_TRUE(t.Find("Flames")->activeSelf());
}

}  // namespace
