// Animators that leave their bones' turns unwritten while no camera sees them: the game cannot
// tell. The same small scene runs once with culling and once without, and every ray, the fallen
// ragdoll and every bone caught up for a dump agree bit for bit; culling follows the camera and
// steps aside for parts the physics would not ask about.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// "Swing" turns the torso (and the head on it) from side to side; "Nod" turns only the head, so
// the torso keeps the last turn "Swing" gave it.
constexpr const char* kSwing = R"({
  "parameters": {"Stage": {"type": "int", "default": 0}},
  "defaultState": "Swing",
  "states": {
    "Swing": {"loop": true, "tracks": [{"path": "Hips/Torso", "rotation": [[0, 0, 0, -40], [0.5, 0, 0, 40], [1, 0, 0, -40]]}]},
    "Nod": {"loop": true, "tracks": [{"path": "Hips/Torso/Head", "rotation": [[0, -30, 0, 0], [0.7, 30, 0, 0], [1.4, -30, 0, 0]]}]}
  },
  "transitions": [
    {"from": "Any", "to": "Swing", "when": [{"param": "Stage", "equals": 0}]},
    {"from": "Any", "to": "Nod", "when": [{"param": "Stage", "equals": 1}]}]})";

// A camera at the origin looking along +Z, and a ragdolled walker 6 m behind it (or wherever
// `walkerAt` puts it); `torsoExtra` adds components to the animated torso.
std::string WalkerScene(const std::string& mode, const std::string& walkerAt = "[0, 0, -6]", const std::string& torsoExtra = "") {
    return R"({"objects": [
      {"name": "Eye", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]},
      {"name": "Walker", "position": )" + walkerAt + R"(, "components": [
        {"type": "Animator", "fields": {"controller": "animators/Swing.json", "cullingMode": ")" + mode + R"("}}],
       "children": [{"name": "Hips", "layer": 9, "position": [0, 1, 0], "components": [
          {"type": "BoxCollider", "fields": {"size": [0.4, 0.3, 0.3]}}, {"type": "Rigidbody", "fields": {"mass": 15, "isKinematic": true}}],
        "children": [{"name": "Torso", "position": [0, 0.1, 0], "components": [
            {"type": "MeshRenderer", "fields": {"mesh": "Box"}})" + torsoExtra + R"(],
          "children": [{"name": "Head", "layer": 9, "position": [0, 0.7, 0], "components": [
            {"type": "SphereCollider", "fields": {"radius": 0.15}}, {"type": "Rigidbody", "fields": {"mass": 5, "isKinematic": true}},
            {"type": "MeshRenderer", "fields": {"mesh": "Sphere"}}]}]}]}]},
      {"name": "Floor", "position": [0, -0.5, 0], "scale": [40, 1, 40], "components": [{"type": "BoxCollider"}]}]})";
}

struct Observed {
    std::vector<std::string> seen;  // what happened, frame by frame
    int culledFrames = 0;           // frames in which the walker's turns waited
};

std::string Shown(const Vec3& v) { return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z); }
std::string Shown(const Quat& q) { return Shown(Vec3(q.x, q.y, q.z)) + " " + std::to_string(q.w); }

// Rays across the head's sweep, a state change and the death (the animator off, the ragdoll
// falling) each after frames that no ray looked at, and the pose caught up as a dump would.
Observed Play(const std::string& mode) {
    TestEngine t;
    t.WriteAsset("animators/Swing.json", kSwing);
    EXPECT_TRUE(t.LoadScene(WalkerScene(mode)));
    Observed run;
    Animator* anim = t.Get<Animator>("Walker");
    GameObject* torso = t.Find("Walker/Hips/Torso");
    GameObject* head = t.Find("Walker/Hips/Torso/Head");
    auto ray = [&](float x) {
        RaycastHit hit;
        const bool met = Raycast(t.scene(), Vec3(x, 1.72f, -9), Vec3(0, 0, 1), hit, 6, LayerBit(9));
        return met ? hit.gameObject.TryGet()->name + " " + Shown(hit.point) : std::string("nothing");
    };
    for (int frame = 0; frame < 150; ++frame) {
        if (frame == 80) anim->SetInteger("Stage", 1);
        t.Run(1);
        run.culledFrames += anim->poseWaits() ? 1 : 0;
        if (frame < 60 || (frame >= 90 && frame < 130))
            for (float x : {-0.4f, -0.2f, 0.0f, 0.2f, 0.4f}) run.seen.push_back(ray(x));
        if (frame == 10 || frame == 70 || frame == 100) {
            t.scene().CatchUpPoses();
            run.seen.push_back("torso " + Shown(torso->localRotation()) + " head " + Shown(head->position()));
        }
    }
    anim->SetEnabled(false);
    for (Rigidbody* body : t.Find("Walker")->GetComponentsInChildren<Rigidbody>()) body->isKinematic = false;
    t.Run(60);
    run.seen.push_back("fallen " + Shown(head->position()) + " " + Shown(head->rotation()));
    return run;
}

}  // namespace

TEST(AnimatorCulling, AnUnseenWalkerIsHitPosedAndFallsAsASeenOne) {
    const Observed always = Play("AlwaysAnimate");
    const Observed culled = Play("CullTransforms");
    EXPECT_EQ(always.culledFrames, 0);
    EXPECT_EQ(culled.culledFrames, 150) << "behind the camera: its turns wait every frame";
    ASSERT_EQ(always.seen.size(), culled.seen.size());
    int hits = 0;
    for (size_t i = 0; i < always.seen.size(); ++i) {
        EXPECT_EQ(always.seen[i], culled.seen[i]) << "observation " << i;
        hits += always.seen[i].rfind("Head", 0) == 0;
    }
    EXPECT_GT(hits, 50) << "the rays meet the swinging head often";
}

// Seen when in front of the camera (or near the edge of its view), waiting behind it; turning
// the camera round brings the pose up to date in that frame.
TEST(AnimatorCulling, TheCameraDecidesWhichPosesWait) {
    struct Case {
        const char* at;
        bool waits;
    };
    const Case cases[] = {{"[0, 0, 6]", false}, {"[0, 0, -6]", true}, {"[9, 0, 6]", false},
                          {"[40, 0, 6]", true}, {"[0, 0, 600]", true}, {"[0, 40, 6]", true}};
    for (const Case& c : cases) {
        TestEngine t;
        t.WriteAsset("animators/Swing.json", kSwing);
        ASSERT_TRUE(t.LoadScene(WalkerScene("CullTransforms", c.at)));
        t.Run(10);
        EXPECT_EQ(t.Get<Animator>("Walker")->poseWaits(), c.waits) << "walker at " << c.at;
        EXPECT_EQ(AnimationSystem::Of(t.scene())->culledLastFrame, c.waits ? 1u : 0u);
    }

    TestEngine t;
    t.WriteAsset("animators/Swing.json", kSwing);
    ASSERT_TRUE(t.LoadScene(WalkerScene("CullTransforms")));
    t.Run(20);
    GameObject* torso = t.Find("Walker/Hips/Torso");
    const Quat waiting = torso->localRotation();
    t.Find("Eye")->SetLocalRotation(EulerDegrees(0, 180, 0));
    t.Run(1);
    EXPECT_FALSE(t.Get<Animator>("Walker")->poseWaits());
    EXPECT_NE(torso->localRotation(), waiting) << "in view: the swing is written";
}

// A part the physics places at once wherever it stands (a trigger, a dynamic body) is never
// left behind: such a walker always animates. A kinematic one may wait like the head.
TEST(AnimatorCulling, PartsThePhysicsWouldNotAskAboutKeepTheWalkerPosed) {
    struct Case {
        const char* extra;
        bool waits;
    };
    const Case cases[] = {
        {"", true},
        {R"(, {"type": "SphereCollider", "fields": {"radius": 0.2, "isTrigger": true}})", false},
        {R"(, {"type": "Rigidbody", "fields": {"mass": 5}})", false},
        {R"(, {"type": "Rigidbody", "fields": {"mass": 5, "isKinematic": true}}, {"type": "BoxCollider"})", true},
    };
    for (const Case& c : cases) {
        TestEngine t;
        t.WriteAsset("animators/Swing.json", kSwing);
        ASSERT_TRUE(t.LoadScene(WalkerScene("CullTransforms", "[0, 0, -6]", c.extra)));
        t.Run(10);
        EXPECT_EQ(t.Get<Animator>("Walker")->poseWaits(), c.waits) << "torso with" << c.extra;
    }
}
