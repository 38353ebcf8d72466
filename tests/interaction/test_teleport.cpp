// Teleporting by gaze: the lock while targets live, the shared countdown, the markers and the
// colliders of the points; the camera switch and the animation volume.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "interaction/RayTeleport.h"
#include "interaction/TeleportPoint.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/view/Camera.h"
#include "platform/view/GazeReticle.h"
#include "platform/render/SpriteRenderer.h"
#include "tests/interaction/ItemScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

// Checks teleporting by gaze on a scene with a player, one enemy tagged "goal", a wall and two
// teleport points. The tests turn the player's head, run frames and read the countdown, the marker
// colours and the points' box colliders. A teleport takes 2 s of gaze, which is 16 frames of this
// length. The last two tests leave the fixture's scene alone and build a fresh engine for each
// setting, to check the camera switch and the animation volume.
constexpr float kDt = 0.125f;

// The name is filled in twice: as the object's name and as `img`, so the point uses the sprite on
// its own object as its marker. Doubled braces are how fmt writes a single brace.
std::string Point(const std::string& name, const std::string& position) {
    return fmt::format(R"({{"name": "{}", "tag": "TeleportPoint", "layer": 11, "position": {}, "components": [
        {{"type": "BoxCollider", "fields": {{"size": [1, 0.2, 1]}}}}, {{"type": "SpriteRenderer"}},
        {{"type": "TeleportPoint", "fields": {{"img": "{}"}}}}]}})",
                       name, position, name);
}

class TeleportTest : public ::testing::Test {
protected:
    // The arguments fill the empty braces in order: head, freeTeleport, point A, point B. fmt
    // prints a bool as true or false, which is valid JSON, and does not read the braces inside
    // inserted text again.
    void Load(bool freeTeleport = false) {
        ASSERT_TRUE(t.LoadScene(fmt::format(R"({{"objects": [
            {{"name": "Player", "tag": "Player", "components": [{{"type": "CapsuleCollider", "fields": {{"center": [0, 1, 0]}}}}],
             "children": [{}]}},
            {{"name": "Teleporter", "components": [{{"type": "RayTeleport", "fields": {{"freeTeleport": {}}}}}]}},
            {{"name": "Enemy", "tag": "goal"}},
            {{"name": "Wall", "layer": 11, "position": [0, 1.7, -6], "components": [{{"type": "BoxCollider"}}]}},
            {}, {}]}})",
                                            GazeHead(), freeTeleport, Point("A", "[-3, 0, 8]"), Point("B", "[3, 0, 8]"))));
        t.Run(1, kDt);
        tp = t.Get<RayTeleport>("Teleporter");
        player = t.Find("Player");
    }
    // The head is a child of the player and moves along with it, so the gaze has to be aimed anew
    // after a teleport.
    void Look(const char* name) { t.Find("Player/Head")->LookAt(t.Find(name)->position()); }
    Color Marker(const char* name) { return t.Get<SpriteRenderer>(name)->color; }
    bool BoxOn(const char* name) { return t.Get<BoxCollider>(name)->enabled(); }

    TestEngine t;
    RayTeleport* tp = nullptr;
    GameObject* player = nullptr;
};

TEST_F(TeleportTest, LockedWhileATargetLives) {
    Load();
    EXPECT_EQ(Marker("A"), TeleportPoint::kFaint);
    Look("A");
    // Three seconds, longer than the 2 s a teleport takes, so an unlocked teleporter would have
    // moved the player by now.
    t.Run(24, kDt);
    EXPECT_EQ(tp->mobsInMap, 1);
    EXPECT_FLOAT_EQ(tp->timer, 2) << "no countdown";
    EXPECT_EQ(Marker("A"), TeleportPoint::kFaint) << "no highlighting";
    t.Find("Enemy")->tag = "Untagged";  // its death changes its tag
    // Fifteen of the sixteen frames needed: the reticle stands at 15/16 and the player has not
    // moved. The count starts in the first frame after the tag changes, otherwise one more frame
    // would not be enough.
    t.Run(15, kDt);
    EXPECT_EQ(Marker("A"), TeleportPoint::kBright);
    EXPECT_FLOAT_EQ(t.Get<GazeReticle>("Player/Head")->progress(), 15.0f / 16) << "the reticle fills with the dwell";
    EXPECT_EQ(player->position(), Vec3(0, 0, 0));
    t.Run(1, kDt);
    EXPECT_EQ(tp->mobsInMap, 0);
    EXPECT_EQ(player->position(), t.Find("A")->position()) << "2 s of gaze";
    EXPECT_FLOAT_EQ(tp->timer, tp->setTimer);
}

TEST_F(TeleportTest, CountdownIsKeptWhileLookingAwayAndMarkersFollowTheGaze) {
    Load(true);
    // The enemy is still tagged "goal", so a count of 0 shows that it was not looked for.
    EXPECT_EQ(tp->mobsInMap, 0) << "free teleport reads no targets";
    Look("A");
    // Twelve frames take 1.5 s off the countdown of 2 s and leave 0.5 s, which the sky and the
    // wall must not change.
    t.Run(12, kDt);  // 1.5 s on A
    EXPECT_EQ(Marker("A"), TeleportPoint::kBright);
    LookAtSky(t);
    t.Run(8, kDt);
    EXPECT_EQ(Marker("A"), TeleportPoint::kBright) << "a gaze that meets nothing leaves the marker lit";
    // The wall is on the same layer as the points but has no TeleportPoint. Meeting it hides the
    // lit marker and takes nothing off the countdown.
    Look("Wall");
    t.Run(1, kDt);
    EXPECT_EQ(Marker("A"), TeleportPoint::kHidden) << "another layer-11 object hides it";
    EXPECT_FLOAT_EQ(tp->timer, 0.5f);
    Look("B");
    // Four frames use up the 0.5 s left over from A, so the player goes to B although B was looked
    // at for only a quarter of the usual time.
    t.Run(4, kDt);  // 0.5 s on B
    EXPECT_EQ(player->position(), t.Find("B")->position());
    EXPECT_EQ(tp->standingOn(), t.Find("B")->GetComponent<Collider>());
    EXPECT_EQ(Marker("A"), TeleportPoint::kHidden);
    EXPECT_EQ(Marker("B"), TeleportPoint::kHidden) << "every marker hides after a teleport";
    EXPECT_FALSE(BoxOn("B")) << "the point stood on cannot be chosen";
    EXPECT_TRUE(BoxOn("A"));
    Look("A");
    // The teleport refilled the countdown, so the way back to A takes all 16 frames.
    t.Run(16, kDt);
    EXPECT_EQ(player->position(), t.Find("A")->position());
    EXPECT_TRUE(BoxOn("B")) << "the point left behind can be chosen again";
    EXPECT_FALSE(BoxOn("A"));
}

TEST_F(TeleportTest, CameraSwitchMovesThePlayerToTpSetWhenItTurnsTheCameraOff) {
    // The camera starts in the state opposite to the one the switch sets, so a switch that did
    // nothing would fail in both rounds.
    for (bool cameraEnable : {true, false}) {
        TestEngine e;
        ASSERT_TRUE(e.LoadScene(fmt::format(R"({{"objects": [
            {{"name": "Player", "children": [{{"name": "Head", "components": [{{"type": "Camera", "enabled": {}}}]}}]}},
            {{"name": "TpSet", "position": [4, 2, 9], "rotation": [0, 90, 0]}},
            {{"name": "Switch", "active": false, "components": [{{"type": "TpCamera", "fields": {{"cameraEnable": {}}}}}]}}]}})",
                                            !cameraEnable, cameraEnable)));
        e.Run(1);
        // The switch is inactive in the scene and acts on being activated: everything below is
        // checked without another frame.
        e.Find("Switch")->SetActive(true);
        EXPECT_EQ(e.Get<Camera>("Player/Head")->enabled(), cameraEnable);
        EXPECT_EQ(e.log().CountExact("TP Camera"), 1u);
        // Turning the camera on leaves the player at the origin. Turning it off takes over both
        // the position and the 90 degree turn of TpSet, an object that no field of the switch
        // names.
        const Vec3 expected = cameraEnable ? Vec3(0) : Vec3(4, 2, 9);
        EXPECT_LT(glm::length(e.Find("Player")->position() - expected), 1e-5f) << cameraEnable;
        EXPECT_NEAR(e.Find("Player")->eulerAngles().y, cameraEnable ? 0 : 90, 1e-3) << cameraEnable;
    }
}

TEST_F(TeleportTest, AnimationVolumeSwitchesItsAnimatorWhenThePlayerEnters) {
    // The animator starts opposite to `stage`, so the stranger's visit must leave it as it was and
    // the player's must flip it.
    for (bool stage : {true, false}) {
        TestEngine e;
        ASSERT_TRUE(e.LoadScene(fmt::format(R"({{"objects": [
            {{"name": "Player", "tag": "Player", "position": [0, 0, -10], "components": [{{"type": "SphereCollider"}}]}},
            {{"name": "Stranger", "position": [0, 0, -10], "components": [{{"type": "SphereCollider"}}]}},
            {{"name": "Crane", "components": [{{"type": "BoxCollider", "fields": {{"isTrigger": true}}}},
              {{"type": "Animator", "enabled": {}}}, {{"type": "CameraTrigger", "fields": {{"stage": {}}}}}]}}]}})",
                                            !stage, stage)));
        e.Run(2);
        e.Find("Stranger")->SetPosition({0, 0, 0});
        e.Run(3);
        EXPECT_EQ(e.Get<Animator>("Crane")->enabled(), !stage) << "only the player counts";
        e.Find("Player")->SetPosition({0, 0, 0});
        e.Run(3);
        EXPECT_EQ(e.Get<Animator>("Crane")->enabled(), stage);
    }
}

}  // namespace
