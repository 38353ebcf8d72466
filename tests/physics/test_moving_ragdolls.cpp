// Rays, sphere overlaps and trigger volumes against a small horde whose kinematic ragdoll bones
// move every frame (the way animation moves them): each query must find every limb where its
// object now stands, compared with plain geometry (ClosestPoint and a march along the ray).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include <fmt/format.h>

#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/physics/PhysicsProbes.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// An enemy: a code-moved root box on layer 11 and three kinematic bones on layer 9 (hips box,
// head sphere two links up, leg capsule), the hips scaled.
std::string Enemy(int i, float x, float z, const std::string& hipsScale) {
    return fmt::format(R"({{"name": "E{0}", "layer": 11, "position": [{1:.3f}, 0, {2:.3f}],
        "components": [{{"type": "BoxCollider", "fields": {{"size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0]}}}}],
        "children": [{{"name": "Hips", "layer": 9, "position": [0, 1, 0], "scale": {3},
            "components": [{{"type": "BoxCollider", "fields": {{"size": [0.4, 0.3, 0.25]}}}}, {{"type": "Rigidbody", "fields": {{"isKinematic": true}}}}],
            "children": [
                {{"name": "Spine", "position": [0, 0.3, 0], "children": [
                    {{"name": "Head", "layer": 9, "position": [0, 0.4, 0.1],
                      "components": [{{"type": "SphereCollider", "fields": {{"radius": 0.2}}}}, {{"type": "Rigidbody", "fields": {{"isKinematic": true}}}}]}}]}},
                {{"name": "Leg", "layer": 9, "position": [0.15, -0.1, 0],
                  "components": [{{"type": "CapsuleCollider", "fields": {{"radius": 0.1, "height": 0.9, "center": [0, -0.45, 0]}}}},
                                 {{"type": "Rigidbody", "fields": {{"isKinematic": true}}}}]}}]}}]}})",
                       i, x, z, hipsScale);
}

TEST(MovingRagdolls, EveryQueryFindsTheLimbsWhereTheirBonesNowStand) {
    std::mt19937 rng(11);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    constexpr int kEnemies = 8;
    std::string objects = R"({"name": "Volume", "position": [4, 1, 4], "components": [{"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 1.5}}]})";
    for (int i = 0; i < kEnemies; ++i) {
        const float x = uniform(-7, 7), z = uniform(-7, 7);
        const float sx = uniform(0.8f, 1.3f), sy = uniform(0.8f, 1.3f);
        objects += ", " + Enemy(i, x, z, i % 2 ? fmt::format("[{:.3f}, {:.3f}, {:.3f}]", sx, sy, sx) : "[1, 1, 1]");
    }
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + objects + "]}"));
    PhysicsWorld& world = *PhysicsWorld::Of(t.scene());
    std::vector<Collider*> colliders;
    for (const auto& o : t.scene().objects())
        for (Collider* c : o->GetComponentsInChildren<Collider>()) colliders.push_back(c);
    std::sort(colliders.begin(), colliders.end());
    colliders.erase(std::unique(colliders.begin(), colliders.end()), colliders.end());
    ASSERT_EQ(colliders.size(), 1u + 4u * kEnemies);
    const Collider* volume = t.Get<Collider>("Volume");

    int hits = 0, limbHits = 0, overlapsFound = 0, touchingSteps = 0;
    for (int frame = 0; frame < 90; ++frame) {
        // Move every enemy and pose its bones; now and then the neck grows or shrinks (a bone's offset).
        for (int i = 0; i < kEnemies; ++i) {
            GameObject* root = t.Find(fmt::format("E{}", i));
            const Vec3 step(uniform(-0.4f, 0.4f), 0, uniform(-0.4f, 0.4f));
            root->SetPosition(glm::clamp(root->position() + step, Vec3(-7, 0, -7), Vec3(7, 0, 7)));
            root->SetRotation(EulerDegrees(0, uniform(-180, 180), 0));
            root->FindChild("Hips/Spine")->SetLocalRotation(EulerDegrees(uniform(-40, 40), uniform(-40, 40), 0));
            root->FindChild("Hips/Leg")->SetLocalRotation(EulerDegrees(uniform(-60, 60), 0, uniform(-20, 20)));
            root->FindChild("Hips/Spine/Head")->SetLocalRotation(EulerDegrees(0, uniform(-60, 60), 0));
            if (frame % 6 == 5) root->FindChild("Hips/Spine")->SetLocalPosition(Vec3(0, frame % 12 == 5 ? 1.6f : 0.3f, uniform(-0.3f, 0.3f)));
        }
        // One kind of query a frame, so that each finds limbs no other query placed first.
        const int kind = frame % 3;
        // Rays right after the moves, on all layers, the limbs' layer and the roots' layer.
        for (int r = 0; kind == 0 && r < 40; ++r) {
            // Aimed near an enemy's hips or head, from anywhere round the crowd.
            const Vec3 origin(uniform(-9, 9), uniform(0, 5), uniform(-9, 9));
            const Vec3 target = t.Find(fmt::format("E{}/{}", r % kEnemies, r % 2 ? "Hips" : "Hips/Spine/Head"))->position() +
                                Vec3(uniform(-0.6f, 0.6f), uniform(-0.8f, 0.8f), uniform(-0.6f, 0.6f));
            const Vec3 direction = glm::normalize(target - origin);
            // Rays at a head stop just past it: nothing further on may make the limb count.
            const float length = r % 2 ? uniform(1, 14) : glm::length(target - origin) + 0.3f;
            const uint32_t mask = r % 3 == 0 ? kAllLayers : r % 3 == 1 ? LayerBit(9) : LayerBit(11);
            float nearest, grazing;
            const Collider* marched = MarchNearest(colliders, origin, direction, length, mask, nearest, grazing);
            RaycastHit hit;
            const bool found = Raycast(t.scene(), origin, direction, hit, length, mask);
            if (grazing < 1e-3f || (marched && nearest > length - 1e-3f)) continue;
            const std::string where = fmt::format("frame {} ray {}", frame, r);
            ASSERT_EQ(found, marched != nullptr) << where;
            if (!found) continue;
            ++hits;
            if (hit.gameObject->layer == 9) ++limbHits;
            EXPECT_NEAR(hit.distance, nearest, 1e-3f) << where;
        }
        // Sphere overlaps somewhere in the crowd.
        for (int q = 0; kind == 1 && q < 4; ++q) {
            const Vec3 centre = t.Find(fmt::format("E{}/Hips", (frame + q) % kEnemies))->position() +
                                Vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
            const float radius = uniform(0.2f, 0.8f);
            std::set<const Collider*> expected;
            bool borderline = false;
            for (const Collider* c : colliders) {
                const float d = glm::length(c->ClosestPoint(centre) - centre);
                borderline |= std::abs(d - radius) < 1e-3f;
                if (d <= radius) expected.insert(c);
            }
            std::set<const Collider*> found;
            for (const Ref<Collider>& c : OverlapSphere(t.scene(), centre, radius)) found.insert(c.get());
            if (!borderline) {
                EXPECT_EQ(found, expected) << "frame " << frame;
            }
            overlapsFound += static_cast<int>(found.size());
        }
        // A physics step: the volume pairs with exactly the colliders that touch it.
        t.Run(1, 0.02f);
        size_t touching = 0;
        bool borderline = false;
        const Vec3 at = volume->gameObject().position();
        for (const Collider* c : colliders) {
            if (c == volume) continue;
            const float d = glm::length(c->ClosestPoint(at) - at);
            borderline |= std::abs(d - 1.5f) < 2e-3f;
            if (d <= 1.5f + 1e-3f) ++touching;
        }
        if (!borderline) {
            EXPECT_EQ(world.triggerPairCount(), touching) << "frame " << frame;
        }
        if (touching > 0 && kind == 2) ++touchingSteps;
    }
    // The scene is busy enough to test something.
    EXPECT_GT(hits, 200);
    EXPECT_GT(limbHits, 40);
    EXPECT_GT(overlapsFound, 30);
    EXPECT_GT(touchingSteps, 5);
}

// A dense crowd, as a horde gathers round the player: short rays (which walk the ray grid's
// columns) must meet exactly what the same rays cast past the grid's length (which walk
// Bullet's tree) meet first, the same collider at the same distance, to the bit. Columns hold
// many items here and they come and go as the crowd moves, enemies are destroyed, one is
// switched off and on, and some move to another layer and back. Rays: sight rays from inside
// each root box along its heading, and rays anywhere in the crowd on all layers, on the limbs'
// layer and on the layer the roots move to. (The two walks offer colliders
// in different orders, so no ray may meet two faces in one plane: the roots' tops are level
// with each other, so the rays start below them, and the hips are tilted.)
TEST(MovingRagdolls, ShortRaysInADenseCrowdMeetWhatLongRaysMeetFirst) {
    std::mt19937 rng(23);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    constexpr int kEnemies = 60;
    constexpr float kSide = 3;  // the crowd stands on [-kSide, kSide]², about 1.7 enemies a square metre
    std::string objects;
    for (int i = 0; i < kEnemies; ++i) {
        const float x = uniform(-kSide, kSide), z = uniform(-kSide, kSide);
        objects += (i ? ", " : "") + Enemy(i, x, z, "[1, 1, 1]");
    }
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + objects + "]}"));
    std::vector<GameObject*> roots;
    for (int i = 0; i < kEnemies; ++i) roots.push_back(t.Find(fmt::format("E{}", i)));
    int compared = 0, hits = 0, limbHits = 0;
    auto compare = [&](const Vec3& origin, const Vec3& direction, float length, uint32_t mask, const std::string& where) {
        RaycastHit shortHit, longHit;
        const bool shortFound = Raycast(t.scene(), origin, direction, shortHit, length, mask);
        const bool longFound = Raycast(t.scene(), origin, direction, longHit, 1000, mask);
        // A long ray's first hit right at the short one's end may fall either side of it.
        if (longFound && std::abs(longHit.distance - length) < 1e-4f) return;
        ++compared;
        const bool within = longFound && longHit.distance < length;
        ASSERT_EQ(shortFound, within) << where;
        if (!shortFound) return;
        ++hits;
        if (shortHit.gameObject->layer == 9) ++limbHits;
        EXPECT_EQ(shortHit.collider.get(), longHit.collider.get()) << where;
        EXPECT_EQ(shortHit.distance, longHit.distance) << where;
        EXPECT_EQ(shortHit.normal, longHit.normal) << where;
    };
    for (int frame = 0; frame < 40; ++frame) {
        for (size_t i = 0; i < roots.size(); ++i) {
            GameObject* root = roots[i];
            const Vec3 step(uniform(-0.3f, 0.3f), 0, uniform(-0.3f, 0.3f));
            root->SetPosition(glm::clamp(root->position() + step, Vec3(-kSide, 0, -kSide), Vec3(kSide, 0, kSide)));
            root->SetRotation(EulerDegrees(0, uniform(-180, 180), 0));
            root->FindChild("Hips")->SetLocalRotation(EulerDegrees(uniform(-20, 20), 0, uniform(-20, 20)));
            root->FindChild("Hips/Leg")->SetLocalRotation(EulerDegrees(uniform(-60, 60), 0, uniform(-20, 20)));
        }
        if (frame % 10 == 9) {
            t.scene().Destroy(roots.back());
            roots.pop_back();
        }
        if (frame == 12) roots[0]->GetComponent<Collider>()->SetEnabled(false);
        if (frame == 20) roots[0]->GetComponent<Collider>()->SetEnabled(true);
        if (frame == 14 || frame == 24)
            for (size_t i = 1; i < roots.size(); i += 3) roots[i]->layer = frame == 14 ? 10 : 11;
        for (size_t i = 0; i < roots.size(); ++i) {
            const GameObject& root = *roots[i];
            compare(root.position() + Vec3(0, 1.5f, 0), root.forward(), 2, LayerBit(11), fmt::format("frame {} sight of {}", frame, root.name));
        }
        for (int r = 0; r < 30; ++r) {
            const Vec3 origin(uniform(-kSide - 1, kSide + 1), uniform(0.2f, 1.7f), uniform(-kSide - 1, kSide + 1));
            const Vec3 direction = glm::normalize(Vec3(uniform(-1, 1), uniform(-0.3f, 0.3f), uniform(-1, 1)));
            const uint32_t masks[] = {kAllLayers, LayerBit(9), LayerBit(10)};
            compare(origin, direction, uniform(0.5f, 6), masks[r % 3], fmt::format("frame {} ray {}", frame, r));
        }
        t.Run(1, 0.02f);
    }
    // Busy enough to test something: most sight rays meet a neighbour, and limbs are met.
    EXPECT_GT(compared, 3000);
    EXPECT_GT(hits, compared / 2);
    EXPECT_GT(limbHits, 100);
}

// A limb taken from its enemy and put under another object, then the enemy destroyed: the limb
// is still found where it now stands.
TEST(MovingRagdolls, ALimbMovedUnderAnotherObjectIsFoundAfterItsEnemyWent) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Holder", "position": [10, 0, 0]},
        {"name": "Enemy", "children": [{"name": "Hips", "layer": 9, "position": [0, 1, 0],
            "components": [{"type": "BoxCollider", "fields": {"size": [0.4, 0.3, 0.25]}}, {"type": "Rigidbody", "fields": {"isKinematic": true}}],
            "children": [{"name": "Head", "layer": 9, "position": [0, 0.6, 0],
                "components": [{"type": "SphereCollider", "fields": {"radius": 0.2}}, {"type": "Rigidbody", "fields": {"isKinematic": true}}]}]}]}
    ]})"));
    GameObject* enemy = t.Find("Enemy");
    GameObject* head = t.Find("Enemy/Hips/Head");
    enemy->SetPosition(Vec3(1, 0, 0));
    t.Run(1, 0.02f);
    head->SetParent(t.Find("Holder"), false);
    t.scene().Destroy(enemy);
    t.Run(1, 0.02f);
    t.Find("Holder")->SetPosition(Vec3(0, 0, 5));
    t.Run(1, 0.02f);
    RaycastHit hit;
    ASSERT_TRUE(Raycast(t.scene(), Vec3(0, 0.6f, 0), kForward, hit, 20, LayerBit(9)));
    EXPECT_EQ(hit.gameObject.get(), head);
    EXPECT_NEAR(hit.distance, 4.8f, 1e-3f);
}

// A limb placed by a query grows (a designer's field) and then waits again: queries find it
// by its new size, though no bone's offset changed.
TEST(MovingRagdolls, ALimbThatGrewWhilePlacedIsFoundByItsNewSizeWhenItWaitsAgain) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + Enemy(0, 0, 0, "[1, 1, 1]") + "]}"));
    GameObject* head = t.Find("E0")->FindChild("Hips/Spine/Head");
    auto* sphere = head->GetComponent<SphereCollider>();
    RaycastHit hit;
    // Turned (it waits), then placed by a ray through it.
    head->SetLocalRotation(EulerDegrees(0, 30, 0));
    ASSERT_TRUE(Raycast(t.scene(), Vec3(-10, 1.7f, 0.1f), kRight, hit, 20, LayerBit(9)));
    EXPECT_EQ(hit.gameObject.get(), head);
    // Grown far past where its enemy's limbs reached (a new size counts from the next step).
    sphere->radius = 2;
    t.Run(1, 0.02f);
    head->SetLocalRotation(EulerDegrees(0, 60, 0));
    ASSERT_TRUE(Raycast(t.scene(), Vec3(-10, 3.3f, 0.1f), kRight, hit, 20, LayerBit(9)));
    EXPECT_EQ(hit.gameObject.get(), head);
    EXPECT_NEAR(hit.distance, 10 - std::sqrt(4 - 1.6f * 1.6f), 1e-3f);
}

// A root box moved by code every frame while nothing falls (its boxes in Bullet's trees may
// lag behind it then): a crate that starts to fall lands on it where it now stands, sphere
// overlaps, a ray longer than the grid serves and a volume meet it there, and a crate it moved
// away from falls.
TEST(MovingRagdolls, ABoxMovedWhileNothingFellIsWhereFallingBodiesAndEveryQueryMeetIt) {
    RegisterPhysicsProbes();
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Table", "components": [{"type": "BoxCollider", "fields": {"size": [2, 1, 2], "center": [0, 0.5, 0]}}]},
        {"name": "Crate", "position": [6, 4, 0],
         "components": [{"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}}, {"type": "Rigidbody", "fields": {"isKinematic": true}}]},
        {"name": "Volume", "position": [6, 3, 6], "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [1, 1, 1]}},
                                                               {"type": "TriggerProbe"}]}
    ]})"));
    GameObject* table = t.Find("Table");
    auto* volume = t.Get<TriggerProbe>("Volume");
    // Walked over to under the crate, a step at a time, with a query now and then.
    for (int i = 1; i <= 30; ++i) {
        table->SetPosition(Vec3(0.2f * i, 0, 0));
        if (i % 10 == 0) {
            EXPECT_EQ(OverlapSphere(t.scene(), table->position() + Vec3(0, 1.2f, 0), 0.3f).size(), 1u) << i;
        }
        if (i % 10 == 5) {
            RaycastHit hit;
            ASSERT_TRUE(Raycast(t.scene(), table->position() + Vec3(0, 0.5f, -150), kForward, hit, 300, kAllLayers)) << i;
            EXPECT_EQ(hit.gameObject.get(), table);
            EXPECT_NEAR(hit.distance, 149, 1e-3f);
        }
        t.Run(1, 0.02f);
    }
    t.Get<Rigidbody>("Crate")->isKinematic = false;
    t.RunSeconds(2, 0.02f);
    EXPECT_NEAR(t.Find("Crate")->position().y, 1.25f, 0.05f);
    // Moved on while the crate rests on it: the crate falls to the floorless ground below.
    table->SetPosition(Vec3(6, 0, 3));
    t.RunSeconds(1, 0.02f);
    EXPECT_LT(t.Find("Crate")->position().y, 0);
    // Raised into the volume, then out of it again.
    table->SetPosition(Vec3(6, 2.2f, 6));
    t.Run(1, 0.02f);
    EXPECT_EQ(volume->At(volume->steps), (std::vector<std::string>{"Enter Table#1 solid"}));
    table->SetPosition(Vec3(6, 0, 9));
    t.Run(1, 0.02f);
    EXPECT_EQ(volume->At(volume->steps), (std::vector<std::string>{"Exit Table#1 solid"}));
}

// While a crate falls, the kinematic limbs far from it wait asleep where the simulation last had
// them, and so do the boxes of enemies' roots. One moved away from under the crate while it fell
// far above lets it fall past where it was; one walked in under it meets it where it now stands.
TEST(MovingRagdolls, ALimbOrRootMovedWhileACrateFellFarAboveIsWhereTheCrateMeetsIt) {
    // The enemy's solid part: a limb (a kinematic body on a bone) or its root's own box.
    const std::string limb = R"("children": [{"name": "Hips", "layer": 9, "position": [0, 1, 0],
        "components": [{"type": "BoxCollider", "fields": {"size": [1, 0.4, 1]}}, {"type": "Rigidbody", "fields": {"isKinematic": true}}]}])";
    const std::string root = R"("components": [{"type": "BoxCollider", "fields": {"size": [1, 1.2, 1], "center": [0, 0.6, 0]}}])";
    struct Case {
        const char* name;
        bool isLimb;
        float startX, endX;  // where the enemy stands before the crate falls, and after its walk
        float crateRestsAt;  // the crate's height at rest
    };
    for (const Case& c : {Case{"limb walked away", true, 0, 6, 0.25f}, Case{"limb walked in", true, 6, 0, 1.45f},
                          Case{"root walked away", false, 0, 6, 0.25f}, Case{"root walked in", false, 6, 0, 1.45f}}) {
        TestEngine t;
        ASSERT_TRUE(t.LoadScene(fmt::format(R"({{"objects": [
            {{"name": "Ground", "position": [0, -0.5, 0], "components": [{{"type": "BoxCollider", "fields": {{"size": [30, 1, 30]}}}}]}},
            {{"name": "Crate", "position": [0, 12, 0],
             "components": [{{"type": "BoxCollider", "fields": {{"size": [0.5, 0.5, 0.5]}}}}, {{"type": "Rigidbody", "fields": {{"isKinematic": true}}}}]}},
            {{"name": "Enemy", "position": [{:.1f}, 0, 0], {}}}
        ]}})",
                                            c.startX, c.isLimb ? limb : root)))
            << c.name;
        GameObject* enemy = t.Find("Enemy");
        GameObject* hips = enemy->FindChild("Hips");
        t.Get<Rigidbody>("Crate")->isKinematic = false;
        // The walk takes the first 0.6 s of a fall of about 1.5 s, the limb's bone swaying as
        // it goes.
        for (int i = 1; i <= 30; ++i) {
            enemy->SetPosition(Vec3(c.startX + (c.endX - c.startX) * static_cast<float>(i) / 30, 0, 0));
            if (!hips) {
                t.Run(1, 0.02f);
                continue;
            }
            hips->SetLocalRotation(EulerDegrees(0, 3.0f * static_cast<float>(i), 0));
            t.Run(1, 0.02f);
            // Waiting asleep in the simulation is no sleep of the game's.
            EXPECT_FALSE(hips->GetComponent<Rigidbody>()->IsSleeping()) << c.name << " " << i;
        }
        t.RunSeconds(2, 0.02f);
        const Vec3 crate = t.Find("Crate")->position();
        EXPECT_NEAR(crate.y, c.crateRestsAt, 0.05f) << c.name;
        EXPECT_NEAR(crate.x, 0, 0.05f) << c.name;
    }
}

}  // namespace
