// Ray casts and sphere overlaps through the engine: layer masks, the nearest hit, trigger
// volumes, rays that start inside a collider, switched-off colliders, objects moved by code.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "platform/base/DebugDraw.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/physics/PhysicsProbes.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Three boxes on the +Z axis: C on layer 2 (the layer rays ignore) nearest, A on layer 0,
// B on layer 11 farthest; each 2 m deep.
constexpr const char* kRow = R"({"objects": [
    {"name": "B", "layer": 11, "position": [0, 0, 9], "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
    {"name": "A", "layer": 0, "position": [0, 0, 6], "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
    {"name": "C", "layer": 2, "position": [0, 0, 3], "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]}
]})";

std::string HitName(Scene& scene, Vec3 origin, Vec3 dir, float maxDistance, uint32_t mask) {
    RaycastHit hit;
    if (!Raycast(scene, origin, dir, hit, maxDistance, mask)) return "none";
    return hit.gameObject->name;
}

TEST(Raycast, LayerMaskChoosesWhatTheRaySees) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kRow));
    struct Case {
        uint32_t mask;
        float maxDistance;
        const char* expected;
    };
    const Case cases[] = {
        {kDefaultRaycastLayers, kInfinity, "A"},  // C is on the ignored layer
        {2048, kInfinity, "B"},                   // layer 11 only: the gaze rays
        {LayerBit(2), kInfinity, "C"},            // naming layer 2 sees it
        {kAllLayers, kInfinity, "C"},
        {0, kInfinity, "none"},
        {LayerBit(5), kInfinity, "none"},
        {kAllLayers, 1.9f, "none"},               // C's face is 2 m away
        {kAllLayers, 2.1f, "C"},
        {2048, 7.9f, "none"},                     // B's face is at 8 m
        {2048, 8.1f, "B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, c.maxDistance, c.mask), c.expected)
            << "mask " << c.mask << ", distance " << c.maxDistance;
}

TEST(Raycast, ReportsTheNearestHitWithPointNormalAndDistance) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kRow));
    RaycastHit hit;
    // From behind B, looking back along -Z: B is nearest whatever the creation order.
    ASSERT_TRUE(Raycast(t.scene(), Vec3(0, 0.5f, 20), -kForward, hit));
    EXPECT_EQ(hit.gameObject->name, "B");
    EXPECT_EQ(&hit.collider->gameObject(), hit.gameObject.get());
    EXPECT_NEAR(hit.distance, 10, 1e-3);
    EXPECT_NEAR(hit.point.z, 10, 1e-3);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3);
    EXPECT_NEAR(hit.normal.z, 1, 1e-3);
    // A direction that is not unit length still measures distance in metres.
    ASSERT_TRUE(Raycast(t.scene(), Vec3(0), kForward * 10.0f, hit, 100, 2048));
    EXPECT_NEAR(hit.distance, 8, 1e-3);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3);
}

TEST(Raycast, TriggerVolumesAreHitLikeSolids) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Wall", "position": [0, 0, 10], "components": [{"type": "BoxCollider"}]},
        {"name": "Volume", "position": [0, 0, 5], "components": [{"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 1}}]}
    ]})"));
    RaycastHit hit;
    ASSERT_TRUE(Raycast(t.scene(), Vec3(0), kForward, hit));
    EXPECT_EQ(hit.gameObject->name, "Volume");
    EXPECT_TRUE(hit.collider->isTrigger);
    EXPECT_NEAR(hit.distance, 4, 1e-3);
}

TEST(Raycast, ARayStartingInsideAColliderDoesNotHitIt) {
    TestEngine t;
    // Each shape surrounds the origin; the wall behind it is what the ray must report.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Wall", "position": [0, 0, 10], "components": [{"type": "BoxCollider", "fields": {"size": [20, 20, 1]}}]},
        {"name": "Box", "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 1]}}]},
        {"name": "Sphere", "position": [0, 0, 0.3], "components": [{"type": "SphereCollider", "fields": {"radius": 0.6}}]},
        {"name": "Capsule", "position": [0, 0.5, 0], "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 3}}]},
        {"name": "Cube", "components": [{"type": "MeshCollider", "fields": {
            "vertices": [[-1,-1,-1],[1,-1,-1],[1,1,-1],[-1,1,-1],[-1,-1,1],[1,-1,1],[1,1,1],[-1,1,1]],
            "triangles": [0,2,1, 0,3,2, 4,5,6, 4,6,7, 0,1,5, 0,5,4, 3,7,6, 3,6,2, 0,4,7, 0,7,3, 1,2,6, 1,6,5]}}]}
    ]})"));
    RaycastHit hit;
    ASSERT_TRUE(Raycast(t.scene(), Vec3(0), kForward, hit));
    EXPECT_EQ(hit.gameObject->name, "Wall");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3);
    // From outside, each of them is hit on its near face.
    for (const char* name : {"Box", "Sphere", "Capsule", "Cube"}) {
        for (const char* other : {"Box", "Sphere", "Capsule", "Cube"})
            t.Find(other)->SetActive(std::string(other) == name);
        ASSERT_TRUE(Raycast(t.scene(), Vec3(0, 0, -5), kForward, hit)) << name;
        EXPECT_EQ(hit.gameObject->name, name);
    }
}

TEST(Raycast, DisabledCollidersAndInactiveObjectsAreNeverHit) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kRow));
    auto* a = t.Get<BoxCollider>("A");
    a->SetEnabled(false);
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, kInfinity, kDefaultRaycastLayers), "B");
    a->SetEnabled(true);
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, kInfinity, kDefaultRaycastLayers), "A");
    t.Find("A")->SetActive(false);
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, kInfinity, kDefaultRaycastLayers), "B");
    t.Find("A")->SetActive(true);
    t.scene().Destroy(t.Find("A"));
    t.Run(1);
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, kInfinity, kDefaultRaycastLayers), "B");
}

TEST(Raycast, PassesOverWhatIsMarkedForDestructionAtOnce) {
    TestEngine t;
    // Near has a child a little farther on; Far stands behind both. Short rays find their
    // colliders in the ray grid, long ones in Bullet's tree: both ways are asked.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Near", "position": [0, 0, 3], "components": [{"type": "BoxCollider"}], "children": [
            {"name": "NearChild", "position": [0, 0, 2], "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}}]}]},
        {"name": "Far", "position": [0, 0, 9], "components": [{"type": "BoxCollider"}]}
    ]})"));
    auto nearest = [&](float length) {
        RaycastHit hit;
        return Raycast(t.scene(), Vec3(0), kForward, hit, length, kDefaultRaycastLayers) ? hit.gameObject->name : "none";
    };
    // Each step: what to mark for destruction (it goes at the end of the frame), then what the
    // ray must meet within that same frame.
    const struct {
        const char* destroy;
        bool component;  // only its collider
        const char* expected;
    } steps[] = {{nullptr, false, "Near"}, {"Near", true, "NearChild"}, {"Near", false, "Far"}};
    for (const auto& step : steps) {
        if (step.destroy && step.component)
            t.scene().Destroy(t.Find(step.destroy)->GetComponent<Collider>());
        else if (step.destroy)
            t.scene().Destroy(t.Find(step.destroy));
        for (float length : {20.0f, kInfinity}) EXPECT_EQ(nearest(length), step.expected) << (step.destroy ? step.destroy : "-") << " " << length;
    }
    t.Run(1);
    EXPECT_EQ(nearest(20), "Far");
}

TEST(Raycast, SeesObjectsWhereCodeMovedThemAndWhatTheyBecame) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kRow));
    // Moved aside: no frame needs to pass for the ray to know.
    t.Find("A")->SetPosition(Vec3(5, 0, 6));
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, kInfinity, kDefaultRaycastLayers), "B");
    EXPECT_EQ(HitName(t.scene(), Vec3(5, 0, 0), kForward, kInfinity, kDefaultRaycastLayers), "A");
    // A new layer is seen at once; a new size after the next physics step.
    t.Find("A")->layer = 11;
    EXPECT_EQ(HitName(t.scene(), Vec3(5, 0, 0), kForward, kInfinity, 2048), "A");
    t.Get<BoxCollider>("A")->size = Vec3(12, 2, 2);
    t.Run(2, 0.02f);
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, kInfinity, 2048), "A");
    // A parent's move carries its child's collider.
    GameObject* holder = t.scene().CreateObject("Holder");
    t.Find("B")->SetParent(holder);
    holder->SetPosition(Vec3(0, 50, 0));
    EXPECT_EQ(HitName(t.scene(), Vec3(0, 50, 0), kForward, kInfinity, 2048), "B");
}

TEST(Raycast, BadInputHitsNothing) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kRow));
    const float nan = std::nanf("");
    EXPECT_EQ(HitName(t.scene(), Vec3(0), Vec3(0), kInfinity, kAllLayers), "none");
    EXPECT_EQ(HitName(t.scene(), Vec3(0), Vec3(nan, 0, 1), kInfinity, kAllLayers), "none");
    EXPECT_EQ(HitName(t.scene(), Vec3(nan), kForward, kInfinity, kAllLayers), "none");
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, -1, kAllLayers), "none");
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, nan, kAllLayers), "none");
}


// Boxes, spheres and capsules are tested by the engine's own exact code. On random scenes its
// hits must be where a plain march along the ray meets the shapes, and nearly always what
// Bullet's general ray test finds (that test stops up to a few centimetres short of a surface,
// so it also meets surfaces a ray only grazes, and now and then reports a point off the shape).
// Every few rays the objects move, by a little (inside the room the ray grid keeps round each
// box) or by more, and turn: rays must see them where they now are.
TEST(Raycast, ExactShapeTestsAgreeWithAMarchAndWithTheGeneralRay) {
    std::mt19937 rng(7);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    // Each draw its own statement: the order of a call's arguments differs between compilers,
    // and every compiler must build the same scenes.
    auto vec = [&](float a, float b) {
        const float x = uniform(a, b), y = uniform(a, b), z = uniform(a, b);
        return fmt::format("[{:.3f}, {:.3f}, {:.3f}]", x, y, z);
    };
    int hits = 0, rays = 0, agreeing = 0;
    for (int scene = 0; scene < 6; ++scene) {
        std::string objects;
        for (int i = 0; i < 30; ++i) {
            std::string collider;
            switch (i % 3) {
                case 0: {
                    const std::string size = vec(0.1f, 2), center = vec(-0.5f, 0.5f);
                    collider = fmt::format(R"({{"type": "BoxCollider", "fields": {{"size": {}, "center": {}}}}})", size, center);
                    break;
                }
                case 1: {
                    const float radius = uniform(0.1f, 1);
                    const std::string center = vec(-0.5f, 0.5f);
                    collider = fmt::format(R"({{"type": "SphereCollider", "fields": {{"radius": {:.3f}, "center": {}}}}})", radius, center);
                    break;
                }
                default: {
                    const float radius = uniform(0.1f, 0.6f), height = uniform(0, 3);
                    const std::string center = vec(-0.5f, 0.5f);
                    collider = fmt::format(R"({{"type": "CapsuleCollider", "fields": {{"radius": {:.3f}, "height": {:.3f}, "direction": {}, "center": {}}}}})",
                                           radius, height, i % 4 == 0 ? "\"X\"" : i % 5 == 0 ? "\"Z\"" : "\"Y\"", center);
                }
            }
            const std::string position = vec(-4, 4), rotation = vec(-180, 180), scale = i % 2 ? vec(0.5f, 2) : "[1, 1, 1]";
            objects += fmt::format(R"({}{{"name": "S{}", "position": {}, "rotation": {}, "scale": {}, "components": [{}]}})",
                                   i ? ", " : "", i, position, rotation, scale, collider);
        }
        TestEngine t;
        ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + objects + "]}"));
        PhysicsWorld& world = *PhysicsWorld::Of(t.scene());
        std::vector<Collider*> colliders;
        for (const auto& o : t.scene().objects()) colliders.push_back(o->GetComponent<Collider>());
        for (int r = 0; r < 400; ++r, ++rays) {
            if (r % 40 == 39)
                for (const auto& o : t.scene().objects()) {
                    const float step = r % 80 == 39 ? 0.05f : 0.6f;
                    const float dx = uniform(-step, step), dy = uniform(-step, step), dz = uniform(-step, step);
                    const float turn = uniform(-20, 20);
                    o->SetPosition(o->position() + Vec3(dx, dy, dz));
                    o->SetRotation(glm::angleAxis(glm::radians(turn), kUp) * o->rotation());
                }
            const Vec3 origin(uniform(-6, 6), uniform(-6, 6), uniform(-6, 6));
            const Vec3 direction = glm::normalize(Vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
            const float length = uniform(0.5f, 25);
            const std::string where = fmt::format("scene {} ray {}", scene, r);
            // The march: the nearest entry over every collider; rays that only graze are left out.
            float nearest, grazing;
            const Collider* marched = MarchNearest(colliders, origin, direction, length, kAllLayers, nearest, grazing);
            RaycastHit exact, general;
            world.generalShapeTests = false;
            const bool exactHit = Raycast(t.scene(), origin, direction, exact, length, kAllLayers);
            if (grazing > 1e-3f && (!marched || nearest < length - 1e-3f)) {
                ASSERT_EQ(exactHit, marched != nullptr) << where;
                if (exactHit) {
                    ++hits;
                    EXPECT_NEAR(exact.distance, nearest, 1e-3f) << where;
                    EXPECT_TRUE(exact.collider.get() == marched || std::abs(exact.distance - nearest) < 1e-3f) << where;
                    EXPECT_LT(glm::length(exact.collider->ClosestPoint(exact.point + exact.normal * 0.01f) - exact.point), 1e-3f)
                        << where << ": the normal does not face out of " << exact.gameObject->name;
                }
            }
            world.generalShapeTests = true;
            const bool generalHit = Raycast(t.scene(), origin, direction, general, length, kAllLayers);
            if (exactHit == generalHit &&
                (!exactHit || (exact.collider.get() == general.collider.get() && std::abs(exact.distance - general.distance) < 0.03f)))
                ++agreeing;
        }
    }
    // The scenes are dense enough to test something: more than one ray in ten must count.
    EXPECT_GT(hits, rays / 10);
    EXPECT_GT(agreeing, rays * 98 / 100) << agreeing << " of " << rays;
}

// Rays that pass 2 mm inside or outside the outermost upright edges of a turned box (an
// enemy's root box), along the world's axes: inside they hit it, outside they miss it, also
// after the box turned again and far from the origin. A ray looks at how far a box reaches
// along x and z before it tests the box itself, and these rays pass where the box touches
// those bounds.
TEST(Raycast, RaysPastATurnedBoxsOutermostEdgesHitItJustInside) {
    struct Case {
        Vec3 position;
        float turn, turnAfter;  // degrees about the vertical, before and after a frame
        Vec3 scale;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, 45, {1, 1, 1}},
        {{3.7f, 0.5f, -2.2f}, 45, 110, {1, 1, 1}},
        {{900, 0, -700}, 20, -33, {1.5f, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        TestEngine t;
        ASSERT_TRUE(t.LoadScene(fmt::format(
            R"({{"objects": [{{"name": "Box", "position": [{}, {}, {}], "scale": [{}, {}, {}],
                "components": [{{"type": "BoxCollider", "fields": {{"size": [0.7, 1.9, 0.5], "center": [0, 0.95, 0]}}}}]}}]}})",
            c.position.x, c.position.y, c.position.z, c.scale.x, c.scale.y, c.scale.z)));
        GameObject& box = *t.Find("Box");
        box.SetRotation(EulerDegrees(0, c.turn, 0));
        t.Run(1, 0.02f);
        RaycastHit hit;
        ASSERT_TRUE(Raycast(t.scene(), c.position + Vec3(0, 1.5f, -5), kForward, hit, 10));
        box.SetRotation(EulerDegrees(0, c.turnAfter, 0));
        // The upright edges where they stand now, in the ground plane.
        const Vec3 h = t.Get<BoxCollider>("Box")->worldHalfExtents();
        const Quat r = box.rotation();
        const Vec3 centre = c.position + r * (c.scale * Vec3(0, 0.95f, 0));
        std::vector<Vec3> edges;
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) edges.push_back(centre + r * Vec3(sx * h.x, 0, sz * h.z));
        for (int axis : {0, 2}) {
            const int across = 2 - axis;  // the rays run along this axis
            for (float side : {-1.0f, 1.0f}) {
                const Vec3 outermost = *std::max_element(edges.begin(), edges.end(), [&](const Vec3& a, const Vec3& b) {
                    return side * a[axis] < side * b[axis];
                });
                for (float off : {-0.002f, 0.002f}) {
                    Vec3 origin = outermost;
                    origin[axis] += side * off;
                    origin[across] = centre[across] - 5;
                    origin.y = c.position.y + 1.5f;
                    Vec3 direction(0);
                    direction[across] = 1;
                    const std::string where = fmt::format("turned {} then {}, at {}, {} {} mm", c.turn, c.turnAfter, c.position.x,
                                                          axis ? "z" : "x", side * off * 1000);
                    const bool found = Raycast(t.scene(), origin, direction, hit, 10);
                    EXPECT_EQ(found, off < 0) << where;
                    if (found) {
                        EXPECT_NEAR(hit.distance, outermost[across] - origin[across], 0.01f) << where;
                    }
                }
            }
        }
    }
}

TEST(OverlapSphere, FindsEveryTouchingColliderOnAllLayersInEntryOrder) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Near", "layer": 2, "position": [1, 0, 0], "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}}]},
        {"name": "Touching", "layer": 11, "position": [0, 0, 3.4], "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]},
        {"name": "Far", "position": [0, 0, 3.6], "components": [{"type": "SphereCollider", "fields": {"radius": 0.05}}]},
        {"name": "Volume", "position": [-2, 0, 0], "components": [{"type": "CapsuleCollider", "fields": {"isTrigger": true, "radius": 0.5}}]},
        {"name": "Floor", "position": [0, -2.5, 0], "components": [{"type": "MeshCollider", "fields": {
            "vertices": [[-10,0,-10],[10,0,-10],[10,0,10],[-10,0,10]], "triangles": [0,2,1, 0,3,2]}}]}
    ]})"));
    auto names = [&](Vec3 c, float r, uint32_t mask = kAllLayers) {
        std::vector<std::string> out;
        for (const auto& col : OverlapSphere(t.scene(), c, r, mask)) out.push_back(col->gameObject().name);
        return out;
    };
    EXPECT_EQ(names(Vec3(0), 3), (std::vector<std::string>{"Near", "Touching", "Volume", "Floor"}));
    EXPECT_EQ(names(Vec3(0), 3, 2048), (std::vector<std::string>{"Touching"}));
    EXPECT_EQ(names(Vec3(0), 2.4f), (std::vector<std::string>{"Near", "Volume"}));
    // Radius 0 finds only what contains the centre.
    EXPECT_EQ(names(Vec3(1, 0, 0), 0), (std::vector<std::string>{"Near"}));
    EXPECT_TRUE(names(Vec3(0, 10, 0), 0).empty());
    // A collider switched off and on again counts as entering the world anew: it goes last.
    t.Get<Collider>("Near")->SetEnabled(false);
    t.Get<Collider>("Near")->SetEnabled(true);
    EXPECT_EQ(names(Vec3(0), 2.4f), (std::vector<std::string>{"Volume", "Near"}));
    // The buffer form writes what fits and tells how many there are.
    Collider* buffer[1];
    EXPECT_EQ(OverlapSphere(t.scene(), Vec3(0), 3, buffer), 4);
    EXPECT_EQ(buffer[0]->gameObject().name, "Touching");
    EXPECT_TRUE(names(Vec3(0), std::nanf("")).empty());
}

}  // namespace

namespace {

TEST(MeshCollider, ABrokenTriangleListIsLoggedAndLeavesTheColliderEmpty) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Wall", "position": [0, 0, 10], "components": [{"type": "BoxCollider"}]},
        {"name": "Bad", "position": [0, 0, 5], "components": [{"type": "MeshCollider", "fields": {
            "vertices": [[-1,-1,0],[1,-1,0],[0,1,0]], "triangles": [0, 1, 7]}}]}
    ]})"));
    EXPECT_TRUE(t.log().Contains("MeshCollider on 'Bad': the triangle list does not fit the 3 vertices"));
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, kInfinity, kAllLayers), "Wall");
    // Mended by code, it is hit from its front (facing -Z) at the next physics step.
    t.Get<MeshCollider>("Bad")->SetMesh({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {0, 2, 1});
    t.Run(1, 0.02f);
    EXPECT_EQ(HitName(t.scene(), Vec3(0), kForward, kInfinity, kAllLayers), "Bad");
    EXPECT_EQ(HitName(t.scene(), Vec3(0, 0, 8), -kForward, kInfinity, kAllLayers), "none");
}

// Counts what the systems draw.
struct CountingDraw : DebugDraw {
    int batches = 0, vertices = 0, open = 0;
    void Begin(DebugPrimitive, float) override { ++batches; ++open; }
    void Vertex(const Vec3&, const Color&) override { ++vertices; }
    void End() override { --open; }
};

TEST(DebugDraw, CollidersAndRecordedRaysAreDrawnThroughTheInterface) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(kRow));
    PhysicsWorld& world = *PhysicsWorld::Of(t.scene());
    CountingDraw outlines;
    world.DebugDrawWorld(outlines);
    EXPECT_EQ(outlines.batches, 1);
    EXPECT_EQ(outlines.vertices, 3 * 24);  // three boxes of 12 edges
    EXPECT_EQ(outlines.open, 0);
    world.recordRays = true;
    RaycastHit hit;
    Raycast(t.scene(), Vec3(0), kForward, hit);
    DrawRay(t.scene(), Vec3(0), kUp);
    CountingDraw withRays;
    world.DebugDrawWorld(withRays);
    EXPECT_EQ(withRays.vertices, outlines.vertices + 4);
    t.Run(1);  // the frame's rays are cleared after it is rendered
    CountingDraw next;
    world.DebugDrawWorld(next);
    EXPECT_EQ(next.vertices, outlines.vertices);
}

}  // namespace
