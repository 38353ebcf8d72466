// Small movers: the magnet that holds an object at an anchor while the player stays, and the
// objects that keep facing the player or the object tagged "T".

#include <gtest/gtest.h>

#include "interaction/Always_up.h"
#include "interaction/LookAtPlayer.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Checks objects that are moved or turned by others: a crate held at an anchor while the player is
// inside a trigger volume, and two objects that turn towards a target. Each test loads a scene,
// moves the objects by hand and compares positions or directions after some frames. With this
// frame length a single frame is enough for the volume to act once.
constexpr float kStep = 0.02f;  // one physics step per frame

TEST(Magnit, HoldsTheObjectAtTheMovingAnchorWhileThePlayerStays) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Player", "tag": "Player", "position": [0, 0, -10], "components": [{"type": "SphereCollider"}]},
        {"name": "Stranger", "position": [0, 0, -10], "components": [{"type": "SphereCollider"}]},
        {"name": "Lift", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 4]}},
          {"type": "Magnit", "fields": {"Magyit_dot": "Anchor", "Magyit": "Crate"}}]},
        {"name": "Anchor", "position": [0, 1, 0]},
        {"name": "Crate", "position": [5, 0, 5], "rotation": [0, 30, 0]}]})"));
    GameObject* anchor = t.Find("Anchor");
    GameObject* crate = t.Find("Crate");
    // The stranger differs from the player only in name and tag. Both start at z -10, far outside
    // the box, which reaches 2 m from the origin.
    t.Find("Stranger")->SetPosition({0, 0, 0});
    t.Run(5, kStep);
    EXPECT_EQ(crate->position(), Vec3(5, 0, 5)) << "only the player counts";
    t.Find("Player")->SetPosition({0, 0, 0});
    // Two frames let the player's entry take effect before the strict check of every frame begins.
    t.Run(2, kStep);
    for (int step = 0; step < 10; ++step) {
        // The anchor moves before the frame runs, so a crate that trailed by one frame would be
        // 0.1 m off and fail.
        anchor->SetPosition({0, 1 + 0.1f * step, 0});
        t.Run(1, kStep);
        EXPECT_LT(glm::length(crate->position() - anchor->position()), 1e-5f) << "step " << step;
    }
    EXPECT_NEAR(crate->eulerAngles().y, 30, 1e-3) << "its rotation is kept";
    t.Find("Player")->SetPosition({0, 0, -10});
    t.Run(1, kStep);
    // The position is read after the frame in which the player left, since the test makes no claim
    // about that frame itself.
    const Vec3 left = crate->position();
    anchor->SetPosition({0, 3, 0});
    t.Run(5, kStep);
    EXPECT_EQ(crate->position(), left) << "it stays where it was last put";
}

TEST(Facing, KeepsFacingTheObjectFoundAtStart) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Player", "tag": "Player", "position": [10, 0, 0]},
        {"name": "Mark", "tag": "T", "position": [0, 0, 10]},
        {"name": "Other", "tag": "T", "position": [0, 0, -10]},
        {"name": "Guard", "components": [{"type": "LookAtPlayer"}]},
        {"name": "Sign", "components": [{"type": "Always_up"}]}]})"));
    t.Run(1);
    EXPECT_EQ(t.Get<Always_up>("Sign")->faced(), t.Find("Mark")) << "the first object tagged \"T\"";
    auto facing = [&](const char* who, const char* what) {
        const Vec3 to = glm::normalize(t.Find(what)->position() - t.Find(who)->position());
        // The dot product of two unit vectors is 1 only when they point the same way.
        return glm::dot(t.Find(who)->forward(), to);
    };
    EXPECT_NEAR(facing("Guard", "Player"), 1, 1e-5);
    EXPECT_NEAR(facing("Sign", "Mark"), 1, 1e-5);
    t.Find("Player")->SetPosition({-10, 5, 3});
    // Other still carries the tag "T", so a search repeated now would turn the sign the opposite
    // way, to z -10.
    t.Find("Mark")->tag = "Untagged";  // a later change of tags is not followed
    t.Run(1);
    EXPECT_NEAR(facing("Guard", "Player"), 1, 1e-5);
    EXPECT_NEAR(facing("Sign", "Mark"), 1, 1e-5);
    // The player is now 5 m up, so the guard has to tilt. A level right axis shows that it does so
    // without rolling.
    EXPECT_NEAR(t.Find("Guard")->right().y, 0, 1e-5) << "the world's up stays up";
}

}  // namespace
