// The test player of `sim --autoplay`: it turns the head at a human rate toward the nearest
// live target in view and rests on it.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Autoplay.h"
#include "platform/physics/Collider.h"
#include "interaction/Bomb.h"
#include "interaction/Key.h"
#include "interaction/PlayerInteraction.h"
#include "tests/core/CoreScenes.h"
#include "tests/interaction/ItemScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

// Lets the autoplay handler steer the head through simulated frames and measures where the gaze
// ends up. The fixture's Load puts a head camera at eye height over the origin, adds the targets
// and registers the handler; AngleTo then gives the remaining angle to a target. Expected angles
// follow from the turning rate of 120 degrees per second and this frame length, 2 degrees a frame.
// The chores test builds its own scene with a player and hands, and records the order in which
// things happen.
constexpr float kDt = 1.0f / 60.0f;

// A target box on layer 11; `tag` decides whether it is live.
std::string Box(const std::string& name, const std::string& position, const std::string& tag = "goal") {
    return fmt::format(R"({{"name": "{}", "tag": "{}", "layer": 11, "position": {}, "components": [{{"type": "BoxCollider"}}]}})",
                       name, tag, position);
}

class AutoplayTest : public ::testing::Test {
protected:
    void Load(const std::string& objects) {
        // Targets in these tests stand at the same height of 1.7, so turning to them is a purely
        // level movement.
        ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Head", "tag": "MainCamera", "position": [0, 1.7, 0]}, )" +
                                objects + "]}"));
        // Each call adds one more handler to the engine, so a test calls Load only once.
        t->inputHandlers.push_back(MakeAutoplay());
        head = t.Find("Head");
    }
    // Degrees between the gaze and the direction to `name`.
    float AngleTo(const char* name) {
        const Vec3 to = glm::normalize(t.Find(name)->GetComponent<Collider>()->bounds().center() - head->position());
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives
        // NaN; the clamp prevents that.
        return glm::degrees(std::acos(std::clamp(glm::dot(head->forward(), to), -1.0f, 1.0f)));
    }

    TestEngine t;
    GameObject* head = nullptr;
};

TEST_F(AutoplayTest, TurnsAtAHumanRateToTheNearestTargetInViewAndRests) {
    // Near is 45 degrees right; Far is straight ahead but further; Dead is nearest but untagged.
    Load(Box("Near", "[4, 1.7, 4]") + ", " + Box("Far", "[0, 1.7, 12]") + ", " + Box("Dead", "[-2, 1.7, 2]", "Untagged"));
    float last = AngleTo("Near");
    Vec3 gaze = head->forward();
    for (int frame = 0; frame < 30; ++frame) {
        t.Run(1, kDt);
        const float turned = glm::degrees(std::acos(std::clamp(glm::dot(gaze, head->forward()), -1.0f, 1.0f)));
        // The limit is 120 / 60 = 2 degrees a frame, with a little room for rounding.
        EXPECT_LE(turned, 120 * kDt + 0.01f) << "frame " << frame;
        gaze = head->forward();
        // The angle may never grow, which rules out both a detour and swinging past the target.
        EXPECT_LE(AngleTo("Near"), last + 1e-3f);
        last = AngleTo("Near");
    }
    EXPECT_LT(AngleTo("Near"), 0.1f) << "45 degrees take 0.375 s at 120 degrees per second";
    EXPECT_NEAR(head->eulerAngles().z, 0, 1e-3) << "the head stays upright";
    t.Run(60, kDt);
    EXPECT_LT(AngleTo("Near"), 0.1f) << "it rests on the target";
}

TEST_F(AutoplayTest, MovesOnWhenTheTargetDiesAndTurnsAroundWhenNothingIsInView) {
    Load(Box("Ahead", "[0, 1.7, 6]") + ", " + Box("Behind", "[0, 1.7, -10]"));
    t.Run(10, kDt);
    EXPECT_LT(AngleTo("Ahead"), 0.1f);
    t.Find("Ahead")->tag = "Untagged";  // dead: the gun no longer fires at it
    // Half a second turns the head 60 degrees at most, leaving about 120 of the 180.
    t.Run(30, kDt);
    EXPECT_GT(AngleTo("Behind"), 90) << "half a turn takes 1.5 s";
    // Together with the 30 frames before, this makes 100 frames or 1.67 s, just over the 1.5 s
    // that half a turn needs.
    t.Run(70, kDt);
    EXPECT_LT(AngleTo("Behind"), 0.1f);
}

TEST_F(AutoplayTest, PrefersATargetInSightOverOneBehindAWall) {
    // Hidden is 5 m away and Open about 7.1 m, so distance alone would choose Hidden. The wall
    // stands between at 3 m and is untagged, so it is no target itself.
    Load(Box("Hidden", "[0, 1.7, 5]") + ", " + Box("Wall", "[0, 1.7, 3]", "Untagged") + ", " + Box("Open", "[5, 1.7, 5]"));
    t.Run(60, kDt);
    EXPECT_LT(AngleTo("Open"), 0.1f);
}

TEST(AutoplayChores, ItemsInReachNearestFirstThenTeleportPointsAndTheExitLast) {
    TestEngine t;
    t.AddScene("Next", R"({"objects": []})");
    t.WriteTemplate("templates/Point.json", R"({"object": {"name": "Point", "tag": "TeleportPoint", "layer": 11,
        "components": [{"type": "BoxCollider", "fields": {"size": [1, 0.3, 1], "center": [0, 0.15, 0]}},
                       {"type": "SpriteRenderer"}, {"type": "TeleportPoint", "fields": {"img": "Point"}}]}})");
    // Along the floor from the player the lock is 1.8 m away, the bomb 2 m, the key 2.5 m and
    // FarKey 6 m. ExitPoint, at 4.2 m, is nearer than Near at 7.1 m, but it stands inside the
    // exit's trigger and so has to come last. Opening the lock puts "opened" in the backpack,
    // which is how the test sees it.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Player", "tag": "Player", "components": [{"type": "CapsuleCollider", "fields": {"center": [0, 1, 0]}}],
         "children": [)" + GazeHead() + R"(]},
        {"name": "Teleporter", "components": [{"type": "RayTeleport"}]}, )" +
                            GazeHand(1, "Player/Head") + ", " +
                            KeyItem("FarKey", "F", "[0, 1.7, 6]") + ", " + KeyItem("Key", "K", "[1.5, 1.7, 2]") + ", " +
                            LockItem("Lock", "K", "[-1, 1.7, 1.5]",
                                     R"([{"target": "Hands", "component": "PlayerInteraction", "call": "AddBackPack", "arg": "opened"}])") +
                            ", " + BombItem("Bomb", "[0, 1.2, -2]") + R"(,
        {"template": "templates/Point.json", "name": "Near", "position": [5, 0, 5]},
        {"template": "templates/Point.json", "name": "ExitPoint", "position": [-3, 0, 3]},
        {"name": "Exit", "position": [-3, 0, 3], "components": [
          {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]}},
          {"type": "MissionStage", "fields": {"nameScene": "Next"}}]}]})"));
    std::vector<std::string> loads;
    // Set after the first scene is in, so the list holds only the scene that the exit loads.
    t->onSceneLoaded = [&](const std::string& name) { loads.push_back(name); };
    t->inputHandlers.push_back(MakeAutoplay());
    auto* hand = t.Get<PlayerInteraction>("Hands");
    GameObject* player = t.Find("Player");
    std::vector<std::string> happened, backPack;
    // Adds a name only the first time its condition holds, so the list gives the order of first
    // events although each condition is tested every frame.
    auto note = [&](const std::string& what, bool now) {
        if (now && std::find(happened.begin(), happened.end(), what) == happened.end()) happened.push_back(what);
    };
    for (int frame = 0; frame < 60 * 40 && loads.empty(); ++frame) {
        t.Run(1);
        // Once the next scene is in, the objects behind hand and player are gone, so the loop must
        // end before it reads them.
        if (!loads.empty()) break;
        note("bomb", t.Get<Bomb>("Bomb")->bombActive);
        note("key", !t.Get<Key>("Key")->enabled());
        note("lock", std::count(hand->backPack.items.begin(), hand->backPack.items.end(), "opened") > 0);
        // Exact comparison works because a teleport gives the player the point's own position.
        note("near", player->position() == t.Find("Near")->position());
        note("exit", player->position() == t.Find("ExitPoint")->position());
        // Copied every frame, since the hand can no longer be asked after the exit has loaded the
        // next scene.
        backPack = hand->backPack.items;
    }
    EXPECT_EQ(happened, (std::vector<std::string>{"bomb", "key", "lock", "near", "exit"}))
        << "the lock, nearest, is tried first and again once the key is taken";
    EXPECT_EQ(loads, std::vector<std::string>{"Next"});
    EXPECT_EQ(std::count(backPack.begin(), backPack.end(), "F"), 0) << "out of reach";
}

// On a ride the bazooka on the head decides: an incoming air-defence rocket first, then a
// machine, whatever the gun would prefer; the gaze rests on the machine ahead of where it drives.
TEST_F(AutoplayTest, OnARideItTurnsTheBazookaToIncomingRocketsFirstThenToMachines) {
    t.WriteTemplate("templates/Shell.json", R"({"object": {"name": "Shell", "components": [{"type": "Roket", "fields": {"Speed": 20}}]}})");
    // The rocket is the farthest at about 42 m, the truck is 14 m away and the crate only 3 m, so
    // the order tested here goes against distance.
    Load(R"({"name": "Rig", "children": [{"name": "Bazooka", "components": [{"type": "BAZUKA", "fields": {"roket": {"template": "templates/Shell.json"}}}]}]}, )" +
         Box("Truck", "[-10, 1.7, 10]") + ", " + Box("Crate", "[1, 1.7, 3]", "goalAnother") + R"(,
         {"name": "Rocket", "tag": "PvoRoket", "position": [30, 1.7, 30], "components": [{"type": "BoxCollider"},
           {"type": "EnemyRoket", "fields": {"Speed": 0}}]})");
    // Load creates the head itself, so the bazooka's rig can be attached to it only afterwards,
    // before the first frame runs.
    t.Find("Rig")->SetParent(head, false);
    // Facing the head makes the rocket an incoming one, while its speed of 0 keeps it in place for
    // the angle check.
    t.Find("Rocket")->LookAt(head->position());
    t.RunSeconds(1.5, kDt);
    EXPECT_LT(AngleTo("Rocket"), 1) << "the rocket coming at the helicopter";
    t.scene().Destroy(t.Find("Rocket"));
    t.RunSeconds(1.5, kDt);
    EXPECT_LT(AngleTo("Truck"), 1) << "then the machine, not the nearer gun target";
    // A driving machine is led by its travel during the rocket's flight.
    GameObject* truck = t.Find("Truck");
    for (int frame = 0; frame < 30; ++frame) {
        truck->SetPosition(truck->position() + Vec3(0.1f, 0, 0));  // 6 m/s to the right
        t.Run(1, kDt);
    }
    const float distance = glm::length(truck->position() - head->position());
    // The truck has moved 3 m to x = -7 and is about 12.2 m away. A rocket at 20 m/s needs 0.61 s
    // for that, in which the truck drives another 3.7 m, to about x = -3.3.
    const Vec3 lead = truck->position() + Vec3(6, 0, 0) * (distance / 20);
    const Vec3 toLead = glm::normalize(lead - head->position());
    // A larger cosine means a smaller angle, so the gaze must be within 2 degrees of the lead
    // point. The truck itself is over 16 degrees from it, so aiming straight at the truck would
    // fail.
    EXPECT_GT(glm::dot(head->forward(), toLead), std::cos(glm::radians(2.0f))) << "aimed where the rocket will meet it";
}

}  // namespace
