// Rigid bodies through the engine: falling and resting, gravity and the kinematic flag changed
// at run time, bodies added at run time, forces and explosion forces, a ragdoll that falls and
// freezes.

#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "tests/physics/PhysicsProbes.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr const char* kGroundAndCrate = R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
    {"name": "Crate", "position": [0, 5, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"mass": 2}}]}
]})";

TEST(Rigidbody, FallsUnderGravityAndComesToRestOnTheGround) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kGroundAndCrate));
    GameObject* crate = t.Find("Crate");
    // Free fall for 25 steps of 0.02 s (the simulation's steps add g dt each, then move).
    const int n = 25;
    const float dt = 0.02f, g = 9.81f;
    t.Run(n, dt);
    EXPECT_NEAR(crate->position().y, 5 - g * dt * dt * n * (n + 1) / 2, 0.01f);
    EXPECT_NEAR(t.Get<Rigidbody>("Crate")->velocity().y, -g * dt * n, 0.01f);
    t.RunSeconds(3, 0.02f);
    EXPECT_NEAR(crate->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(glm::length(t.Get<Rigidbody>("Crate")->velocity()), 0, 0.05f);
}

TEST(Rigidbody, GravityAndKinematicChangedAtRunTime) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kGroundAndCrate));
    GameObject* crate = t.Find("Crate");
    auto* body = t.Get<Rigidbody>("Crate");
    body->useGravity = false;
    t.RunSeconds(1, 0.02f);
    EXPECT_NEAR(crate->position().y, 5, 1e-3);
    body->useGravity = true;
    t.RunSeconds(0.3, 0.02f);
    const float falling = crate->position().y;
    EXPECT_LT(falling, 4.7f);
    // Kinematic: it freezes where it is and follows its transform only.
    body->isKinematic = true;
    t.RunSeconds(1, 0.02f);
    EXPECT_NEAR(crate->position().y, falling, 0.02f);
    EXPECT_EQ(body->velocity(), Vec3(0));
    crate->SetPosition(Vec3(3, 2, 0));
    t.RunSeconds(0.5, 0.02f);
    EXPECT_NEAR(glm::length(crate->position() - Vec3(3, 2, 0)), 0, 1e-3);
    // Dynamic again: it falls from where code put it.
    body->isKinematic = false;
    t.RunSeconds(3, 0.02f);
    EXPECT_NEAR(crate->position().x, 3, 0.05f);
    EXPECT_NEAR(crate->position().y, 0.5f, 0.05f);
}

TEST(Rigidbody, AddedAtRunTimeItFallsAndForcesActOverTheStep) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Debris", "position": [0, 10, 0], "components": [{"type": "BoxCollider"}]}]})"));
    GameObject* debris = t.Find("Debris");
    t.Run(5, 0.02f);
    EXPECT_EQ(debris->position().y, 10);
    auto* body = debris->AddComponent<Rigidbody>();
    body->mass = 4;
    body->useGravity = false;
    // 8 N on 4 kg for one step of 0.02 s: 0.04 m/s; an impulse of 8 N s on 4 kg: 2 m/s at once.
    body->AddForce(Vec3(8, 0, 0));
    t.Run(1, 0.02f);
    EXPECT_NEAR(body->velocity().x, 0.04f, 1e-4);
    t.Run(1, 0.02f);
    EXPECT_NEAR(body->velocity().x, 0.04f, 1e-4);  // a force lasts one step only
    body->AddForce(Vec3(0, 0, 8), ForceMode::Impulse);
    EXPECT_NEAR(body->velocity().z, 2, 1e-4);
    body->AddForce(Vec3(0, 0, 1), ForceMode::VelocityChange);
    EXPECT_NEAR(body->velocity().z, 3, 1e-4);
    body->AddForce(Vec3(0, 10, 0), ForceMode::Acceleration);
    t.Run(1, 0.02f);
    EXPECT_NEAR(body->velocity().y, 0.2f, 1e-4);
    body->useGravity = true;
    t.RunSeconds(0.5, 0.02f);
    EXPECT_LT(debris->position().y, 9.5f);
    // Kinematic bodies take no force.
    body->isKinematic = true;
    t.Run(1, 0.02f);
    body->AddForce(Vec3(1000, 0, 0));
    t.Run(1, 0.02f);
    EXPECT_EQ(body->velocity(), Vec3(0));
}

TEST(Rigidbody, ExplosionForcePushesAwayFallsOffWithDistanceAndLifts) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "East", "position": [3, 0, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"useGravity": false}}]},
        {"name": "North", "position": [0, 0, 6], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"useGravity": false}}]},
        {"name": "West", "position": [-3, 0, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"useGravity": false}}]},
        {"name": "Far", "position": [0, 0, -12], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"useGravity": false}}]}
    ]})"));
    t.Run(1, 0.02f);
    const float force = 500, radius = 10;
    for (const char* name : {"East", "North", "Far"}) t.Get<Rigidbody>(name)->AddExplosionForce(force, Vec3(0), radius);
    t.Get<Rigidbody>("West")->AddExplosionForce(force, Vec3(0), radius, 3);
    t.Run(1, 0.02f);
    const Vec3 east = t.Get<Rigidbody>("East")->velocity();
    const Vec3 north = t.Get<Rigidbody>("North")->velocity();
    const Vec3 west = t.Get<Rigidbody>("West")->velocity();
    // Straight away from the centre, by (1 - d / radius) with d to the nearest face (2.5 m, 5.5 m).
    EXPECT_NEAR(east.x, force * (1 - 2.5f / radius) * 0.02f, 1e-3);
    EXPECT_NEAR(east.y, 0, 1e-4);
    EXPECT_NEAR(north.z, force * (1 - 5.5f / radius) * 0.02f, 1e-3);
    // The lift modifier lowers the centre by 3 m: the push goes out and up, as strong as east's.
    EXPECT_LT(west.x, 0);
    EXPECT_NEAR(west.y / -west.x, 3.0f / 3.0f, 1e-3);
    EXPECT_NEAR(glm::length(west), glm::length(east), 1e-3);
    // Out of reach: nothing.
    EXPECT_EQ(t.Get<Rigidbody>("Far")->velocity(), Vec3(0));
}

// A body of three bones: Hips under the enemy's root, Spine under Hips, Head under Spine.
constexpr const char* kRagdoll = R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
    {"name": "Enemy", "position": [0, 1, 0], "rotation": [0, 0, 20], "children": [
        {"name": "Hips", "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.2, "height": 0.6}},
                                        {"type": "Rigidbody", "fields": {"isKinematic": true}}],
         "children": [
            {"name": "Spine", "position": [0, 0.6, 0], "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.2, "height": 0.6}},
                                                                      {"type": "Rigidbody", "fields": {"isKinematic": true}}],
             "children": [
                {"name": "Head", "position": [0, 0.6, 0], "components": [{"type": "SphereCollider", "fields": {"radius": 0.15}},
                                                                        {"type": "Rigidbody", "fields": {"isKinematic": true}}]}]}]}]}
]})";

TEST(Rigidbody, ARagdollFallsWhenItsBonesStopBeingKinematicAndFreezesAgain) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kRagdoll));
    auto bones = t.Find("Enemy")->GetComponentsInChildren<Rigidbody>();
    ASSERT_EQ(bones.size(), 3u);
    GameObject* head = t.Find("Enemy/Hips/Spine/Head");
    const Vec3 headStart = head->position();
    t.RunSeconds(0.5, 0.02f);
    EXPECT_NEAR(glm::length(head->position() - headStart), 0, 1e-4);  // kinematic: held up
    for (Rigidbody* b : bones) b->isKinematic = false;
    t.RunSeconds(3, 0.02f);
    // The body lies on the ground, still joined: each bone within reach of its parent.
    EXPECT_LT(head->position().y, 0.6f);
    EXPECT_NEAR(glm::length(head->position() - t.Find("Enemy/Hips/Spine")->position()), 0.6f, 0.1f);
    EXPECT_NEAR(glm::length(t.Find("Enemy/Hips/Spine")->position() - t.Find("Enemy/Hips")->position()), 0.6f, 0.1f);
    for (Rigidbody* b : bones) b->isKinematic = true;
    t.Run(1, 0.02f);
    const Vec3 frozen = head->position();
    t.RunSeconds(2, 0.02f);
    EXPECT_EQ(head->position(), frozen);
}

TEST(Rigidbody, ABodyMovedByCodeIsTeleportedAndASwitchedOffOneStops) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kGroundAndCrate));
    GameObject* crate = t.Find("Crate");
    t.RunSeconds(0.2, 0.02f);
    crate->SetPosition(Vec3(5, 8, 5));
    t.Run(1, 0.02f);
    EXPECT_NEAR(crate->position().x, 5, 1e-3);
    EXPECT_GT(crate->position().y, 7.9f);
    t.Get<Rigidbody>("Crate")->SetEnabled(false);
    const Vec3 held = crate->position();
    t.RunSeconds(1, 0.02f);
    EXPECT_EQ(crate->position(), held);
    EXPECT_EQ(t.scene().GetSystem<PhysicsWorld>()->bodyCount(), 0u);
    // Its collider stays in the world as a static solid: another body lands on it.
    GameObject* top = t.scene().CreateObject("Top");
    top->SetPosition(held + Vec3(0, 3, 0));
    top->AddComponent<BoxCollider>();
    top->AddComponent<Rigidbody>();
    t.RunSeconds(3, 0.02f);
    EXPECT_NEAR(top->position().y, held.y + 1, 0.05f);
}

TEST(Rigidbody, ACollidersBodySwitchedOffWhileOthersRemainLeavesItSolid) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Shelf", "components": [{"type": "BoxCollider", "fields": {"size": [4, 0.2, 4]}}, {"type": "Rigidbody", "fields": {"isKinematic": true}}]},
        {"name": "Ball", "position": [0, 2, 0], "components": [{"type": "SphereCollider", "fields": {"radius": 0.25}}, {"type": "Rigidbody"}]}
    ]})"));
    t.Get<Rigidbody>("Shelf")->SetEnabled(false);
    t.RunSeconds(2, 0.02f);
    EXPECT_NEAR(t.Find("Ball")->position().y, 0.35f, 0.05f);
}

TEST(Rigidbody, ChildCollidersWithoutABodyOfTheirOwnAreItsParts) {
    TestEngine t;
    // A cart: the body's own box and a wheel on a child object, which must not push the cart.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
        {"name": "Cart", "position": [0, 3, 0], "components": [{"type": "BoxCollider", "fields": {"size": [2, 0.5, 1]}}, {"type": "Rigidbody"}],
         "children": [{"name": "Wheel", "position": [0.8, -0.5, 0], "components": [{"type": "SphereCollider", "fields": {"radius": 0.25}}]}]}
    ]})"));
    auto* wheel = t.Get<Collider>("Cart/Wheel");
    EXPECT_EQ(wheel->attachedRigidbody(), t.Get<Rigidbody>("Cart"));
    t.RunSeconds(3, 0.02f);
    GameObject* cart = t.Find("Cart");
    // It rests on the wheel's side and the box's far corner, tilted, and has not flown off.
    EXPECT_NEAR(cart->position().x, 0, 0.6f);
    EXPECT_LT(cart->position().y, 1.2f);
    EXPECT_NEAR(t.Find("Cart/Wheel")->position().y, 0.25f, 0.05f);
    EXPECT_NEAR(glm::length(t.Get<Rigidbody>("Cart")->velocity()), 0, 0.05f);
    // Rays see the wheel where the body carried it.
    RaycastHit hit;
    ASSERT_TRUE(Raycast(t.scene(), t.Find("Cart/Wheel")->position() + Vec3(0, 0, 5), -kForward, hit));
    EXPECT_EQ(hit.gameObject->name, "Wheel");
    // Without the body the wheel is a static collider again.
    t.Get<Rigidbody>("Cart")->SetEnabled(false);
    EXPECT_EQ(wheel->attachedRigidbody(), nullptr);
}

}  // namespace
