// Navigation through the engine: the mesh built from the scene's static colliders, agents that
// walk to a destination around obstacles at their speed, stop and resume, the on-mesh and
// stale-path tests, the scene's navigation settings, a baked mesh and the mesh cache, crowds
// that must not heap up, feet on the floor.

#include <gtest/gtest.h>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fmt/format.h>

#include "platform/base/DebugDraw.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshFile.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/BoxCollider.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// A 40 x 40 m floor; a walker at (-8, 0, 0).
std::string Level(const std::string& extra = "", const std::string& agentFields = R"({"speed": 3.5})",
                  const std::string& settings = R"({"navigation": {"agentRadius": 0.4}})") {
    return R"({"settings": )" + settings + R"(, "objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
        {"name": "Walker", "position": [-8, 0, 0], "components": [{"type": "NavMeshAgent", "fields": )" + agentFields + R"(}]})" +
           extra + "]}";
}

float Flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

TEST(NavMesh, IsBuiltFromTheStaticCollidersWhenTheSceneLoads) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level(R"(,
        {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 20]}}]},
        {"name": "Volume", "position": [10, 0, 0], "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 4]}}]})")));
    NavMesh* mesh = NavMesh::Of(t.scene());
    ASSERT_TRUE(mesh && mesh->hasMesh());
    EXPECT_GT(mesh->polygonCount(), 0);
    EXPECT_GT(mesh->lastBuildMilliseconds(), 0);
    // The wall is carved out (with the agent radius kept clear); the trigger volume is not.
    Vec3 p;
    EXPECT_FALSE(mesh->SamplePosition(Vec3(0, 0, 0), 0.5f, p));
    EXPECT_TRUE(mesh->SamplePosition(Vec3(10, 0, 0), 0.5f, p));
    EXPECT_NEAR(p.y, 0, 0.25f);
    std::vector<Vec3> corners;
    ASSERT_TRUE(mesh->CalculatePath(Vec3(-5, 0, 0), Vec3(5, 0, 0), corners));
    EXPECT_GE(corners.size(), 3u);  // around the wall's end
    EXPECT_NEAR(corners.back().x, 5, 0.3f);
    float longest = 0;
    for (const Vec3& c : corners) longest = std::max(longest, std::abs(c.z));
    EXPECT_GT(longest, 10);
    // The renderer can show the mesh: its polygon edges come through the debug interface.
    struct Edges : DebugDraw {
        int vertices = 0;
        void Begin(DebugPrimitive, float) override {}
        void Vertex(const Vec3&, const Color&) override { ++vertices; }
        void End() override {}
    } edges;
    mesh->DebugDrawMesh(edges);
    EXPECT_GE(edges.vertices, 2 * 3 * mesh->polygonCount());
}

TEST(NavMeshAgent, WalksAroundAnObstacleToItsDestinationAtItsSpeed) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level(R"(,
        {"name": "Crate", "position": [0, 0.5, 0], "components": [{"type": "NavMeshObstacle", "fields": {"size": [2, 1, 2]}}]})",
                                  R"({"speed": 3, "acceleration": 20, "angularSpeed": 360})")));
    auto* agent = t.Get<NavMeshAgent>("Walker");
    GameObject* walker = t.Find("Walker");
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(Vec3(8, 0, 0.1f)));
    EXPECT_NEAR(agent->remainingDistance(), 16, 0.5f);
    float fastest = 0, closest = 100;
    Vec3 last = walker->position();
    double arrivedAt = -1;
    const double start = t->time.time;
    for (int frame = 0; frame < 60 * 10 && arrivedAt < 0; ++frame) {
        t.Run(1);
        fastest = std::max(fastest, Flat(walker->position(), last) * 60);
        closest = std::min(closest, Flat(walker->position(), Vec3(0)));
        last = walker->position();
        if (Flat(walker->position(), Vec3(8, 0, 0.1f)) < 0.1f) arrivedAt = t->time.time - start;
    }
    ASSERT_GT(arrivedAt, 0) << "stood at " << walker->position().x << ", " << walker->position().z;
    // Never faster than its speed, never through the crate (1 m half size + 0.5 m agent radius
    // less the crowd's give), and not much slower than the straight walk of 16 m at 3 m/s.
    EXPECT_LE(fastest, 3 * 1.02f);
    EXPECT_GT(closest, 1.2f);
    EXPECT_LT(arrivedAt, 16 / 3.0 * 1.35);
    EXPECT_NEAR(walker->position().y, 0, 0.25f);
    // It faces the way it walked (+X, yaw 90).
    EXPECT_GT(walker->forward().x, 0.7f);
}

TEST(NavMeshAgent, StopHoldsItInPlaceAndANewDestinationDoesNotResumeIt) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level()));
    auto* agent = t.Get<NavMeshAgent>("Walker");
    GameObject* walker = t.Find("Walker");
    ASSERT_TRUE(agent->SetDestination(Vec3(8, 0, 0)));
    t.RunSeconds(1);
    agent->Stop();
    t.Run(1);
    const Vec3 held = walker->position();
    EXPECT_GT(held.x, -6.5f);
    t.RunSeconds(2);
    EXPECT_EQ(walker->position(), held);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->velocity(), Vec3(0));
    ASSERT_TRUE(agent->SetDestination(Vec3(-8, 0, 8)));
    t.RunSeconds(1);
    EXPECT_EQ(walker->position(), held);
    EXPECT_TRUE(agent->isStopped);
    agent->Resume();
    t.RunSeconds(1);
    EXPECT_GT(walker->position().z, held.z + 1);
}

TEST(NavMeshAgent, TurnsNoFasterThanItsAngularSpeed) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level("", R"({"speed": 2, "angularSpeed": 90})")));
    GameObject* walker = t.Find("Walker");
    walker->SetRotation(EulerDegrees(0, -90, 0));  // facing -X, away from the destination
    ASSERT_TRUE(t.Get<NavMeshAgent>("Walker")->SetDestination(Vec3(8, 0, 0)));
    float previous = -90;
    for (int frame = 0; frame < 60; ++frame) {
        t.Run(1);
        const Vec3 f = walker->forward();
        const float yaw = glm::degrees(std::atan2(f.x, f.z));
        const float turned = std::abs(std::remainder(yaw - previous, 360.0f));
        EXPECT_LE(turned, 90 / 60.0f + 0.01f) << "frame " << frame;
        previous = yaw;
    }
    t.RunSeconds(2);
    EXPECT_GT(walker->forward().x, 0.99f);
}

TEST(NavMeshAgent, AutoBrakingSlowsItBeforeTheDestinationAndOffItRunsToTheEnd) {
    for (bool braking : {true, false}) {
        SCOPED_TRACE(braking ? "auto-braking" : "no braking");
        TestEngine t;
        ASSERT_TRUE(t.LoadScene(Level("", std::string(R"({"speed": 4, "acceleration": 8, "autoBraking": )") + (braking ? "true" : "false") + "}")));
        auto* agent = t.Get<NavMeshAgent>("Walker");
        ASSERT_TRUE(agent->SetDestination(Vec3(8, 0, 0)));
        float speedNearEnd = -1;
        for (int frame = 0; frame < 600 && speedNearEnd < 0; ++frame) {
            t.Run(1);
            if (agent->remainingDistance() < 0.4f) speedNearEnd = glm::length(agent->velocity());
        }
        // Braking at 8 m/s² leaves about 2.5 m/s at 0.4 m; without it, the full 4 m/s.
        if (braking)
            EXPECT_LT(speedNearEnd, 3);
        else
            EXPECT_GT(speedNearEnd, 3.8f);
        t.RunSeconds(2);
        EXPECT_LT(Flat(t.Find("Walker")->position(), Vec3(8, 0, 0)), 1.2f);
        EXPECT_LT(glm::length(agent->velocity()), 0.05f);
    }
}

TEST(NavMeshAgent, StopsAtItsStoppingDistance) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level("", R"({"speed": 4, "stoppingDistance": 2})")));
    auto* agent = t.Get<NavMeshAgent>("Walker");
    ASSERT_TRUE(agent->SetDestination(Vec3(8, 0, 0)));
    t.RunSeconds(8);
    EXPECT_NEAR(agent->remainingDistance(), 2, 0.3f);
    EXPECT_NEAR(t.Find("Walker")->position().x, 6, 0.3f);
}

TEST(NavMeshAgent, IsOffTheMeshWhenFarFromItOrSwitchedOff) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level(R"(,
        {"name": "Stray", "position": [100, 0, 100], "components": [{"type": "NavMeshAgent"}]})")));
    auto* stray = t.Get<NavMeshAgent>("Stray");
    EXPECT_FALSE(stray->isOnNavMesh());
    EXPECT_FALSE(stray->SetDestination(Vec3(0)));
    t.Run(10);
    EXPECT_EQ(t.Find("Stray")->position(), Vec3(100, 0, 100));  // an agent off the mesh does not move
    // Brought onto the mesh by code, it is on it.
    t.Find("Stray")->SetPosition(Vec3(3, 0.2f, 3));
    t.Run(1);
    EXPECT_TRUE(stray->isOnNavMesh());

    auto* walker = t.Get<NavMeshAgent>("Walker");
    EXPECT_TRUE(walker->isOnNavMesh());
    walker->SetEnabled(false);
    EXPECT_FALSE(walker->isOnNavMesh());
    EXPECT_FALSE(walker->SetDestination(Vec3(0)));
    walker->SetEnabled(true);
    EXPECT_TRUE(walker->isOnNavMesh());
    t.Find("Walker")->SetActive(false);
    EXPECT_FALSE(walker->isOnNavMesh());
    // No destination nearby: refused.
    t.Find("Walker")->SetActive(true);
    EXPECT_FALSE(walker->SetDestination(Vec3(100, 0, 100)));
}

TEST(NavMeshAgent, ThePathGoesStaleWhenTheMeshChangesUntilItReplans) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level()));
    auto* agent = t.Get<NavMeshAgent>("Walker");
    ASSERT_TRUE(agent->SetDestination(Vec3(8, 0, 0)));
    // A new destination alone is planned, not stale.
    EXPECT_FALSE(agent->isPathStale());
    t.Run(10);
    EXPECT_FALSE(agent->isPathStale());
    EXPECT_TRUE(agent->hasPath());
    // A wall goes up across the way and the mesh is rebuilt: every polygon of the path is gone.
    GameObject* wall = t.scene().CreateObject("Wall");
    wall->SetPosition(Vec3(2, 1, 0));
    wall->AddComponent<BoxCollider>()->size = Vec3(1, 2, 20);
    ASSERT_TRUE(NavMesh::Of(t.scene())->Build());
    EXPECT_TRUE(agent->isPathStale());
    t.Run(1);
    EXPECT_FALSE(agent->isPathStale());
    // The new path leads around the wall to the same destination.
    t.RunSeconds(12);
    EXPECT_LT(Flat(t.Find("Walker")->position(), Vec3(8, 0, 0)), 0.2f);
}

TEST(NavMeshAgent, ADestinationBuiltOverGoesStaleAndMovesToTheNearestFreePoint) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level()));
    auto* agent = t.Get<NavMeshAgent>("Walker");
    ASSERT_TRUE(agent->SetDestination(Vec3(8, 0, 0)));
    t.Run(30);
    // A block is put down on the destination itself: its polygon is gone from the new mesh.
    GameObject* block = t.scene().CreateObject("Block");
    block->SetPosition(Vec3(8, 1, 0));
    block->AddComponent<BoxCollider>()->size = Vec3(3, 2, 3);
    ASSERT_TRUE(NavMesh::Of(t.scene())->Build());
    EXPECT_TRUE(agent->isPathStale());
    t.Run(1);
    EXPECT_FALSE(agent->isPathStale());
    t.RunSeconds(6);
    // Detour moved the target to the mesh by the block: the agent waits at its edge.
    const Vec3 at = t.Find("Walker")->position();
    EXPECT_LT(at.x, 8 - 1.5f);
    EXPECT_GT(at.x, 8 - 1.5f - 1.0f);
}

TEST(NavMeshObstacle, SwitchedOffItIsNoLongerAvoided) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level(R"(,
        {"name": "Crate", "position": [0, 0.5, 0], "components": [{"type": "NavMeshObstacle", "fields": {"size": [2, 1, 2]}}]})")));
    NavMesh* mesh = NavMesh::Of(t.scene());
    EXPECT_EQ(mesh->obstacleCount(), 1u);
    t.Get<NavMeshObstacle>("Crate")->SetEnabled(false);
    EXPECT_EQ(mesh->obstacleCount(), 0u);
    auto* agent = t.Get<NavMeshAgent>("Walker");
    ASSERT_TRUE(agent->SetDestination(Vec3(8, 0, 0)));
    float closest = 100;
    for (int i = 0; i < 60 * 6; ++i) {
        t.Run(1);
        closest = std::min(closest, Flat(t.Find("Walker")->position(), Vec3(0)));
    }
    EXPECT_LT(closest, 0.3f);  // straight through where the crate stood
}

TEST(NavMesh, ReadsItsSettingsAndKeepsDefaultsForBadValues) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level("", "{}", R"({"navigation": {"agentRadius": 1.5, "agentMaxSlope": 120, "cellSize": "fine", "walkableLayers": 1}})")));
    const NavMeshSettings& s = NavMesh::Of(t.scene())->settings();
    EXPECT_EQ(s.agentRadius, 1.5f);
    EXPECT_EQ(s.agentMaxSlope, 45);
    EXPECT_EQ(s.cellSize, 0.3f);
    EXPECT_EQ(s.walkableLayers, 1u);
    EXPECT_TRUE(t.log().Contains("settings/navigation/agentMaxSlope"));
    EXPECT_TRUE(t.log().Contains("settings/navigation/cellSize"));
    // The wide radius keeps the walkable area 1.5 m from the floor's edge.
    Vec3 p;
    EXPECT_FALSE(NavMesh::Of(t.scene())->SamplePosition(Vec3(19, 0, 0), 0.4f, p));
    EXPECT_TRUE(NavMesh::Of(t.scene())->SamplePosition(Vec3(18, 0, 0), 0.4f, p));
}

TEST(NavMesh, ABakedMeshIsReadInsteadOfBuilding) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level()));
    std::filesystem::create_directories(t.assetsDir() / "navmesh");
    ASSERT_TRUE(NavMesh::Of(t.scene())->SaveBaked(t.assetsDir() / "navmesh/Level.bin"));
    const int polygons = NavMesh::Of(t.scene())->polygonCount();
    // The same level without its floor's collider walks on the baked mesh.
    ASSERT_TRUE(t.LoadScene(R"({"settings": {"navigation": {"baked": "navmesh/Level.bin"}}, "objects": [
        {"name": "Walker", "position": [-8, 0, 0], "components": [{"type": "NavMeshAgent"}]}]})", "Baked"));
    EXPECT_EQ(NavMesh::Of(t.scene())->polygonCount(), polygons);
    EXPECT_TRUE(t.Get<NavMeshAgent>("Walker")->SetDestination(Vec3(0, 0, 5)));
    // A broken file is refused with a reason, and the scene has no mesh.
    t.WriteAsset("navmesh/Broken.bin", "not a mesh");
    ASSERT_TRUE(t.LoadScene(R"({"settings": {"navigation": {"baked": "navmesh/Broken.bin"}}, "objects": []})", "Broken"));
    EXPECT_FALSE(NavMesh::Of(t.scene())->hasMesh());
    EXPECT_TRUE(t.log().Contains("is not a baked navigation mesh"));
}

}  // namespace

namespace {

// A crowd sent to one point: `count` agents of radius 0.4 on a ring of `ring` metres (0: all on
// one spot), each given the centre as its destination every 2 s, as a horde of zombies is. No
// two of them may stand closer than their radii allow (4 cm slack, a twentieth of the two
// radii) for more than a moment (a quarter of a second) in 20 s.
struct CrowdCase {
    const char* name;
    int count;
    float ring;
};

class CrowdTest : public ::testing::TestWithParam<CrowdCase> {};

TEST_P(CrowdTest, AgentsSentToOnePointDoNotStandInEachOther) {
    const CrowdCase& c = GetParam();
    std::string agents;
    for (int i = 0; i < c.count; ++i) {
        const float a = 6.2831853f * i / c.count;
        agents += fmt::format(R"(, {{"name": "A{}", "position": [{:.3f}, 0, {:.3f}], "components": [
            {{"type": "NavMeshAgent", "fields": {{"speed": 2, "radius": 0.4, "stoppingDistance": 0.8}}}}]}})",
                              i, c.ring * std::cos(a), c.ring * std::sin(a));
    }
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [60, 1, 60]}}]})" +
                            agents + "]}"));
    std::vector<NavMeshAgent*> crowd;
    for (int i = 0; i < c.count; ++i) crowd.push_back(t.Get<NavMeshAgent>(fmt::format("A{}", i)));
    std::vector<int> together(c.count * c.count, 0);
    int longest = 0;
    for (int frame = 0; frame < 20 * 60; ++frame) {
        if (frame % 120 == 0)
            for (NavMeshAgent* a : crowd) a->SetDestination(Vec3(0));
        t.Run(1);
        for (int i = 0; i < c.count; ++i)
            for (int j = i + 1; j < c.count; ++j) {
                const float allowed = crowd[i]->radius + crowd[j]->radius - 0.04f;
                int& frames = together[i * c.count + j];
                frames = Flat(crowd[i]->gameObject().position(), crowd[j]->gameObject().position()) < allowed ? frames + 1 : 0;
                longest = std::max(longest, frames);
            }
    }
    EXPECT_LE(longest, 15) << "two agents stood in each other for " << longest << " frames";
}

INSTANTIATE_TEST_SUITE_P(Cases, CrowdTest,
                         ::testing::Values(CrowdCase{"Ring", 40, 12}, CrowdCase{"OneSpot", 12, 0}, CrowdCase{"Horde", 120, 14}),
                         [](const auto& c) { return std::string(c.param.name); });

// Four stopped agents in a row, only the first two standing in each other: the push that parts
// them presses the second into the third, and that one into the fourth, and each new pair is
// parted within the same frame. One row is listed from its near end, the other from its far
// end: they part alike, whichever side each pair is met from. A large crowd stands apart
// around them, so that most of it is still and the later passes read only where one moved.
TEST(NavMeshAgent, AnAgentPushedIntoAnotherPushesItOnWithinTheFrame) {
    const float along[] = {0, 0.7f, 1.5f, 2.3f};
    std::string agents;
    for (int i = 0; i < 220; ++i)
        agents += fmt::format(R"(, {{"name": "Apart{}", "position": [{}, 0, {}], "components": [
            {{"type": "NavMeshAgent", "fields": {{"radius": 0.4, "isStopped": true}}}}]}})",
                              i, -19 + 2 * (i % 20), i < 180 ? -19 + 2 * (i / 20) : 11 + 2 * (i / 20 - 9));
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 4; ++i)
            agents += fmt::format(R"(, {{"name": "R{}A{}", "position": [{}, 0, {}], "components": [
                {{"type": "NavMeshAgent", "fields": {{"radius": 0.4, "isStopped": true}}}}]}})",
                                  row, i, row == 0 ? along[i] : along[3 - i], row * 5);
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [44, 1, 44]}}]})" +
                            agents + "]}"));
    t.Run(1);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(fmt::format("the agent {} along", k));
        const float first = t.Find(fmt::format("R0A{}", k))->position().x, second = t.Find(fmt::format("R1A{}", 3 - k))->position().x;
        EXPECT_NEAR(first, second, 1e-4f);
        if (k == 0)
            EXPECT_LT(first, -0.01f);
        else
            EXPECT_GT(first, along[k] + 0.01f);
    }
}

// A heap of agents standing in each other (stopped ones and ones without a destination, two on
// one spot) parts the same, to the bit, whether it is the whole crowd (packed close, its bodies
// are looked up by cell in one table) or another agent stands far off (the crowd spread over
// the floor, they are looked up through the hashed chains).
TEST(NavMeshAgent, AHeapPartsAlikeWithOrWithoutAnAgentFarOff) {
    auto heap = [](bool farOff) {
        std::string agents;
        for (int i = 0; i < 16; ++i)
            agents += fmt::format(R"(, {{"name": "H{}", "position": [{}, 0, {}], "components": [
                {{"type": "NavMeshAgent", "fields": {{"radius": 0.4, "isStopped": {}}}}}]}})",
                                  i, i == 15 ? 0.0f : 0.3f * (i % 4) + 0.05f * (i % 3), i == 15 ? 0.0f : 0.35f * (i / 4), i % 3 == 0);
        if (farOff)
            agents += R"(, {"name": "FarOff", "position": [25, 0, 25], "components": [
                {"type": "NavMeshAgent", "fields": {"radius": 0.4, "isStopped": true}}]})";
        auto t = std::make_unique<TestEngine>();
        EXPECT_TRUE(t->LoadScene(R"({"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
            {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [60, 1, 60]}}]})" +
                                 agents + "]}"));
        std::vector<Vec3> positions;
        for (int frame = 0; frame < 10; ++frame) {
            t->Run(1);
            for (int i = 0; i < 16; ++i) positions.push_back(t->Find(fmt::format("H{}", i))->position());
        }
        return positions;
    };
    const std::vector<Vec3> alone = heap(false), beside = heap(true);
    ASSERT_EQ(alone.size(), beside.size());
    for (size_t k = 0; k < alone.size(); ++k) {
        SCOPED_TRACE(fmt::format("frame {}, agent H{}", k / 16, k % 16));
        EXPECT_EQ(alone[k], beside[k]);
    }
    EXPECT_GT(Flat(alone[alone.size() - 1], alone[alone.size() - 16]), 0.4f) << "the two on one spot were parted";
}

}  // namespace

namespace {

// Recast's polygons float about one cell height over the ground; agents stand on the ground
// itself: on floors whose tops fall between the cells' heights, on a platform and up a ramp.
TEST(NavMeshAgent, FeetStayOnTheFloorWithinTwoCentimetres) {
    TestEngine t;
    // Four 12 m floors side by side along X (tops at 0, 0.05, 0.13 and 1.07), joined by nothing;
    // a ramp of 10 degrees beyond them; one walker on each.
    const float tops[] = {0, 0.05f, 0.13f, 1.07f};
    std::string objects;
    for (int i = 0; i < 4; ++i)
        objects += fmt::format(R"({{"name": "Floor{0}", "position": [{1}, {2}, 0], "components": [{{"type": "BoxCollider", "fields": {{"size": [12, 1, 12]}}}}]}},
            {{"name": "Walker{0}", "position": [{3}, {4}, -4], "components": [{{"type": "NavMeshAgent", "fields": {{"speed": 2, "radius": 0.4}}}}]}}, )",
                               i, i * 14, tops[i] - 0.5f, i * 14 - 3, tops[i]);
    const float slope = glm::radians(10.0f);
    objects += R"({"name": "Ramp", "position": [0, 0, 20], "rotation": [-10, 0, 0], "components": [{"type": "BoxCollider", "fields": {"size": [6, 0.2, 16]}}]},
        {"name": "Climber", "position": [0, 0, 14], "components": [{"type": "NavMeshAgent", "fields": {"speed": 2, "radius": 0.4}}]})";
    ASSERT_TRUE(t.LoadScene(R"({"settings": {"navigation": {"agentRadius": 0.4, "agentMaxSlope": 30}}, "objects": [)" + objects + "]}"));
    GameObject* ramp = t.Find("Ramp");
    // The ramp's top face: 0.1 m over its centre plane, which rises along +Z.
    auto rampTop = [&](const Vec3& p) { return ramp->position().y + (p.z - ramp->position().z) * std::tan(slope) + 0.1f / std::cos(slope); };
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(t.Get<NavMeshAgent>(fmt::format("Walker{}", i))->SetDestination(Vec3(i * 14 + 3, tops[i], 4)));
    ASSERT_TRUE(t.Get<NavMeshAgent>("Climber")->SetDestination(Vec3(0, 2, 26)));
    float worst = 0;
    for (int frame = 0; frame < 5 * 60; ++frame) {
        t.Run(1);
        for (int i = 0; i < 4; ++i) worst = std::max(worst, std::abs(t.Find(fmt::format("Walker{}", i))->position().y - tops[i]));
        const Vec3 c = t.Find("Climber")->position();
        worst = std::max(worst, std::abs(c.y - rampTop(c)));
    }
    EXPECT_LT(worst, 0.02f);
    EXPECT_GT(t.Find("Climber")->position().z, 22) << "the climber walked up the ramp";
    // Points the mesh gives back are on the floor too.
    Vec3 p;
    ASSERT_TRUE(NavMesh::Of(t.scene())->SamplePosition(Vec3(42, 1.5f, 0), 1, p));
    EXPECT_NEAR(p.y, 1.07f, 0.02f);
    EXPECT_NEAR(t.Get<NavMeshAgent>("Walker3")->destination().y, 1.07f, 0.02f);
}

// The mesh of a scene is kept in the data folder by what it is built from: loading the same
// level again reads it (a new engine on the same folder); another level, or the same one with a
// wall moved, builds its own; a damaged cache file is said and built over.
TEST(NavMesh, TheSameLevelLoadsItsMeshFromTheCache) {
    TestEngine t(1, false);
    const std::string wall = R"(, {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 20]}}]})";
    ASSERT_TRUE(t.LoadScene(Level(wall)));
    NavMesh* mesh = NavMesh::Of(t.scene());
    EXPECT_FALSE(mesh->lastBuildFromCache());
    const int polygons = mesh->polygonCount();
    std::vector<Vec3> built;
    ASSERT_TRUE(mesh->CalculatePath(Vec3(-5, 0, 0), Vec3(5, 0, 0), built));

    t.Restart();
    ASSERT_TRUE(t.LoadScene(Level(wall)));
    mesh = NavMesh::Of(t.scene());
    EXPECT_TRUE(mesh->lastBuildFromCache());
    EXPECT_EQ(mesh->polygonCount(), polygons);
    std::vector<Vec3> read;
    ASSERT_TRUE(mesh->CalculatePath(Vec3(-5, 0, 0), Vec3(5, 0, 0), read));
    EXPECT_EQ(read, built);

    const std::string moved = R"(, {"name": "Wall", "position": [2, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 20]}}]})";
    ASSERT_TRUE(t.LoadScene(Level(moved)));
    EXPECT_FALSE(NavMesh::Of(t.scene())->lastBuildFromCache());

    // Damage every cached file: the next load says so and builds (and caches) again.
    const std::filesystem::path folder = t.dataDir() / "navmesh-cache";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::fstream f(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.write("garbage", 7);
        ++files;
    }
    EXPECT_EQ(files, 2);
    ASSERT_TRUE(t.LoadScene(Level(wall)));
    EXPECT_FALSE(NavMesh::Of(t.scene())->lastBuildFromCache());
    EXPECT_TRUE(t.log().Contains("is not used (it is damaged"));
    EXPECT_EQ(NavMesh::Of(t.scene())->polygonCount(), polygons);
    ASSERT_TRUE(t.LoadScene(Level(wall)));
    EXPECT_TRUE(NavMesh::Of(t.scene())->lastBuildFromCache());
}

}  // namespace

namespace {

// Detour reads tile data as it finds it, so every count and index in a mesh file is checked
// first: a whole tile passes, each kind of damage is refused with its reason.
TEST(NavMeshFile, TileDataIsCheckedBeforeDetourReadsIt) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(Level(R"(, {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 20]}}]})")));
    const std::filesystem::path file = t.dataDir() / "Level.navmesh";
    ASSERT_TRUE(NavMesh::Of(t.scene())->SaveBaked(file));
    unsigned char* data = nullptr;
    int size = 0;
    std::string why;
    ASSERT_TRUE(ReadNavMeshFile(file, 0, data, size, why)) << why;
    const std::vector<unsigned char> whole(data, data + size);
    dtFree(data);
    ASSERT_TRUE(ValidTileData(whole.data(), whole.size(), why)) << why;

    const auto& header = *reinterpret_cast<const dtMeshHeader*>(whole.data());
    ASSERT_GT(header.polyCount, 1);
    ASSERT_GT(header.detailTriCount, 0);
    ASSERT_GT(header.bvNodeCount, 1);
    // Where the parts lie, as Detour lays them out.
    auto align = [](size_t n) { return (n + 3) & ~size_t(3); };
    const size_t polys = align(sizeof(dtMeshHeader)) + align(12 * header.vertCount);
    const size_t details = polys + align(sizeof(dtPoly) * header.polyCount) + align(sizeof(dtLink) * header.maxLinkCount);
    const size_t detailTris = details + align(sizeof(dtPolyDetail) * header.detailMeshCount) + align(12 * header.detailVertCount);
    const size_t nodes = detailTris + align(4 * header.detailTriCount);
    struct Damage {
        const char* what;
        std::function<void(unsigned char*)> apply;
        const char* reason;
    };
    const Damage damages[] = {
        {"one polygon more", [](unsigned char* d) { reinterpret_cast<dtMeshHeader*>(d)->polyCount += 1; }, "counts make"},
        {"a negative count", [](unsigned char* d) { reinterpret_cast<dtMeshHeader*>(d)->detailVertCount = -5; }, "a negative count"},
        {"a polygon corner past the vertices", [&](unsigned char* d) { reinterpret_cast<dtPoly*>(d + polys)->verts[0] = 60000; }, "names vertex 60000"},
        {"too many corners", [&](unsigned char* d) { reinterpret_cast<dtPoly*>(d + polys)->vertCount = 200; }, "has 200 corners"},
        {"a detail triangle past its vertices", [&](unsigned char* d) { d[detailTris] = 250; }, "names corner"},
        {"a detail mesh past the detail data", [&](unsigned char* d) { reinterpret_cast<dtPolyDetail*>(d + details)->triBase = 1u << 30; }, "reaches past its arrays"},
        {"a tree escape past the end", [&](unsigned char* d) { reinterpret_cast<dtBVNode*>(d + nodes)->i = -100000; }, "skips past the tree"},
        {"another Detour version", [](unsigned char* d) { reinterpret_cast<dtMeshHeader*>(d)->version += 1; }, "this Detour version"},
    };
    for (const Damage& damage : damages) {
        std::vector<unsigned char> copy = whole;
        damage.apply(copy.data());
        std::string reason;
        EXPECT_FALSE(ValidTileData(copy.data(), copy.size(), reason)) << damage.what;
        EXPECT_NE(reason.find(damage.reason), std::string::npos) << damage.what << ": " << reason;
    }
    std::string reason;
    EXPECT_FALSE(ValidTileData(whole.data(), 10, reason));
}

}  // namespace

namespace {

// A horde (99 walkers and one more that comes and goes, so that the crowd keeps changing between
// a horde and a smaller crowd) sent through a winding hall of three walls, each walker to its own
// place on the far side: paths long enough to wait in the planner's queue, planned while the
// crowd changes hands. Every walker gets there.
TEST(NavMesh, AHordeWhoseSizeKeepsChangingFindsItsWayThroughAWindingHall) {
    std::string objects;
    for (int i = 0; i < 3; ++i)
        objects += fmt::format(R"(, {{"name": "Wall{}", "position": [{}, 1, {}], "components": [
            {{"type": "BoxCollider", "fields": {{"size": [30, 2, 0.6]}}}}]}})",
                               i, i % 2 ? -5 : 5, -8 + 8 * i);
    std::vector<Vec3> goals;
    for (int i = 0; i < 100; ++i) {
        const float x = -18 + 1.8f * static_cast<float>(i % 20), z = -18.5f + 1.8f * static_cast<float>(i / 20);
        goals.emplace_back(x, 0, -z);
        objects += fmt::format(R"(, {{"name": "W{}", "position": [{}, 0, {}], "components": [
            {{"type": "NavMeshAgent", "fields": {{"speed": 6, "acceleration": 30, "radius": 0.3, "stoppingDistance": 0.2}}}}]}})",
                               i, x, z);
    }
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"settings": {"navigation": {"agentRadius": 0.3}}, "objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]})" +
                            objects + "]}"));
    // The hundredth walker only makes up the horde now and then.
    GameObject* spare = t.Find("W99");
    std::vector<NavMeshAgent*> walkers;
    for (int i = 0; i < 99; ++i) {
        walkers.push_back(t.Get<NavMeshAgent>(fmt::format("W{}", i)));
        ASSERT_TRUE(walkers.back()->SetDestination(goals[i]));
    }
    for (int frame = 0; frame < 60 * 30; ++frame) {
        if (frame % 7 == 0) spare->SetActive(!spare->activeSelf());
        t.Run(1);
    }
    for (int i = 0; i < 99; ++i)
        EXPECT_LT(Flat(walkers[i]->gameObject().position(), goals[i]), 1.0f) << "walker " << i << " stopped short";
}

}  // namespace
