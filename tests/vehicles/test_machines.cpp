// Machines: the driver along three waypoints, the start trigger, and the crash when a blast
// reaches a machine, which also leaves the bazooka idle until it is re-armed.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "tests/vehicles/VehicleScenes.h"
#include "vehicles/BAZUKA.h"
#include "vehicles/Control_machine.h"
#include "vehicles/Control_machine_dot.h"
#include "vehicles/Exp_machine.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The position is pasted in unquoted, so it must be a JSON array such as [0, 0.5, 10]. The sphere
// is a trigger, so the machine can drive into it instead of stopping at its surface.
std::string Waypoint(const char* name, const char* position) {
    return fmt::format(R"({{"name": "{}", "position": {}, "components": [
        {{"type": "SphereCollider", "fields": {{"isTrigger": true, "radius": 1}}}}, {{"type": "Control_machine_dot"}}]}})",
                       name, position);
}

class MachineTest : public ::testing::Test {
protected:
    // driverFields is spliced in behind dot3 and objects behind the Dot3 waypoint, so an argument
    // that is not empty has to begin with a comma.
    void Load(const std::string& driverFields, const std::string& objects = "") {
        WriteBlastTemplates(t);
        t.WriteAsset("materials/burnt.json", R"({"color": [0.1, 0.1, 0.1]})");
        t.WriteAsset("materials/paint.json", R"({"color": [0.2, 0.5, 0.2]})");
        ASSERT_TRUE(t.LoadScene(R"({"objects": [
            {"name": "Ground", "position": [0, -0.5, 0], "scale": [200, 1, 200], "components": [{"type": "BoxCollider"}]},
            {"name": "Machine", "tag": "goal", "layer": 11, "position": [0, 0.5, 0], "components": [
              {"type": "BoxCollider", "fields": {"size": [1, 1, 2]}},
              {"type": "AudioSource", "fields": {"playOnAwake": false}},
              {"type": "Control_machine", "fields": {"dot1": "Dot1", "dot2": "Dot2", "dot3": "Dot3")" + driverFields + R"(}},
              {"type": "Exp_machine", "fields": {"PacrSys_Fire": "Machine/Fire", "D1_destroy": "Machine/Launcher",
                "D2_destroy": "Machine/Radar", "explotionMaterial": "materials/burnt.json"}},
              {"type": "Exp_mach_sound"}],
             "children": [
              {"name": "Body", "components": [{"type": "MeshRenderer", "fields": {"material": "materials/paint.json"}}]},
              {"name": "Launcher"}, {"name": "Radar"},
              {"name": "Fire", "components": [{"type": "ParticleSystem", "fields": {"looping": true}}]}]},
            )" + Waypoint("Dot1", "[0, 0.5, 10]") + ", " + Waypoint("Dot2", "[10, 0.5, 10]") + ", " +
                                Waypoint("Dot3", "[10, 0.5, 20]") + objects + "]}"));
        // One frame lets Start run before a test touches anything: BAZUKA::Start, for one, sets
        // Status to 1 and would undo a value written earlier.
        t.Run(1, kDt);
        machine = t.Find("Machine");
        driver = t.Get<Control_machine>("Machine");
    }
    // Puts a stand-in blast touching the machine.
    void Blast() {
        GameObject* blast = t.scene().Instantiate(*t->assets().Template("templates/Blast.json", problems), machine->position(), Quat(1, 0, 0, 0));
        ASSERT_NE(blast, nullptr);
    }
    TestEngine t;
    GameObject* machine = nullptr;
    Control_machine* driver = nullptr;
    std::vector<LoadProblem> problems;
};

// The scene asks for Speed 7 and iter_target 3, so a 1 in both can only come from the driver's
// start and not from a default.
TEST_F(MachineTest, TheDriverHeadsForEachWaypointInTurnAndStopsAfterTheThird) {
    Load(R"(, "Speed": 7, "iter_target": 3)");
    EXPECT_EQ(driver->Speed, 1) << "replaced at start";
    EXPECT_EQ(driver->iter_target, 1);
    const Vec3 start = machine->position();
    t.Run(5, kDt);
    EXPECT_EQ(machine->position(), start) << "parked until started";
    driver->Active_move = true;
    t.Run(1, kDt);
    EXPECT_NEAR(machine->position().z, 10.0f / 60, 1e-4) << "1/60 of the remaining 10 m";
    EXPECT_NEAR(machine->forward().z, 1, 1e-4) << "facing the waypoint";
    std::vector<int> waypoints{driver->iter_target};
    // Covering 1/60 of the remaining distance a frame, the machine needs about 96 frames to get
    // from 10 m to 2 m, since 10 * (59/60)^96 is about 2. Three legs of that order fit well inside
    // the 1200 frames run here.
    for (int frame = 0; frame < 60 * 20; ++frame) {
        t.Run(1, kDt);
        // Only changes are recorded, beginning with the value read before the loop, so {1, 2, 3,
        // 4} also shows that no target came up twice.
        if (driver->iter_target != waypoints.back()) waypoints.push_back(driver->iter_target);
    }
    EXPECT_EQ(waypoints, (std::vector<int>{1, 2, 3, 4}));
    const Vec3 parked = machine->position();
    // The machine's box reaches 1 m ahead of its centre and the waypoint's sphere has radius 1, so
    // contact comes at about 2 m; 3 leaves room for an approach at an angle.
    EXPECT_LT(glm::length(parked - Vec3(10, 0.5f, 20)), 3.0f) << "near the third waypoint, short of its centre";
    EXPECT_GT(glm::length(parked - Vec3(10, 0.5f, 20)), 0.01f);
    t.Run(30, kDt);
    EXPECT_EQ(machine->position(), parked) << "done for good";
}

// The Scout sets off Dot1 while the driver is still parked, so the machine's first moving frame
// finds that waypoint already marked. That frame still brings 10/60 m toward Dot1 while
// iter_target becomes 2; the turn toward Dot2 shows one frame later.
TEST_F(MachineTest, AWaypointAnyTargetHasReachedIsLeftAtOnce) {
    Load("", R"(, {"name": "Scout", "tag": "goal", "position": [50, 0.5, 50], "components": [{"type": "BoxCollider"}]})");
    t.Find("Scout")->SetPosition({0, 0.5f, 10});
    t.Run(3, kDt);
    EXPECT_TRUE(t.Get<Control_machine_dot>("Dot1")->dot_activate) << "another target passed";
    driver->Active_move = true;
    t.Run(1, kDt);
    EXPECT_EQ(driver->iter_target, 2);
    EXPECT_NEAR(machine->position().z, 10.0f / 60, 1e-4) << "it moved toward the first in that frame";
    t.Run(1, kDt);
    EXPECT_GT(machine->position().x, 0) << "then toward the second";
}

// Load already writes a dot2, so the key stands twice and the null given last has to win. The loop
// ends at iter_target 4 or after 1200 frames, so a driver stuck on the empty waypoint fails the
// check instead of hanging the test.
TEST_F(MachineTest, AnEmptyWaypointIsPassedOver) {
    Load(R"(, "dot2": null)");
    driver->Active_move = true;
    for (int frame = 0; frame < 60 * 20 && driver->iter_target < 4; ++frame) t.Run(1, kDt);
    EXPECT_EQ(driver->iter_target, 4);
    EXPECT_LT(glm::length(machine->position() - Vec3(10, 0.5f, 20)), 3.0f);
}

// The crate is tried first, while Active_move is still false; after the player the flag would be
// true and prove nothing about other bodies.
TEST_F(MachineTest, TheStartTriggerSetsTheDriverGoingWhenThePlayerEnters) {
    Load("", R"(, {"name": "Start", "position": [0, 0, -30], "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 4]}},
        {"type": "Control_machine_active", "fields": {"Control_machine": "Machine"}}]},
        {"name": "Crate", "tag": "goal", "position": [50, 0, 50], "components": [{"type": "BoxCollider"}]},
        {"name": "Player", "tag": "Player", "position": [50, 0, -50], "components": [{"type": "CapsuleCollider"}]})");
    t.Find("Crate")->SetPosition({0, 0, -30});
    t.Run(3, kDt);
    EXPECT_FALSE(driver->Active_move) << "only the player starts it";
    t.Find("Player")->SetPosition({0, 0, -30});
    t.Run(3, kDt);
    EXPECT_TRUE(driver->Active_move);
}

TEST_F(MachineTest, ABlastCrashesTheMachineOnceAndLeavesTheBazookaIdle) {
    Load("", R"(, {"name": "Bazooka", "tag": "Bazuka", "position": [0, 0, -40], "components": [{"type": "BAZUKA"}]},
        {"name": "Screen", "tag": "Bazuka_screen", "components": [{"type": "MeshRenderer"},
          {"type": "Bazuka_screen", "fields": {"screen_tab1": "materials/burnt.json", "screen_tab2": "materials/paint.json"}}]})");
    EXPECT_FALSE(t.Find("Machine/Fire")->activeSelf()) << "the fire waits for the crash";
    auto* bazooka = t.Get<BAZUKA>("Bazooka");
    // The bazooka has no collider in this scene, so the locked state that OnTriggerStay would
    // leave, Status 0 and Shoot true, is written by hand. It has to follow Load, whose first frame
    // runs Start.
    bazooka->Status = 0;
    bazooka->Shoot = true;
    Blast();
    t.Run(4, kDt);
    auto* crash = t.Get<Exp_machine>("Machine");
    EXPECT_FALSE(crash->_One_srabativonie);
    EXPECT_TRUE(crash->triggerON);
    EXPECT_EQ(machine->tag, "goal_crashed");
    EXPECT_EQ(t.Find("Machine/Launcher"), nullptr);
    EXPECT_EQ(t.Find("Machine/Radar"), nullptr);
    EXPECT_TRUE(t.Find("Machine/Fire")->activeSelf());
    const auto* body = machine->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mass, 200);
    EXPECT_TRUE(body->useGravity);
    // Idle is Status 0 together with Shoot false. Off_bazuka would leave Status 1 instead, and
    // OnTriggerStay takes a lock only at Status 1, so in this state a new target in the sight is
    // not locked.
    EXPECT_EQ(bazooka->Status, 0);
    EXPECT_FALSE(bazooka->Shoot) << "idle";
    EXPECT_EQ(t.Get<MeshRenderer>("Screen")->sharedMaterial.path, "materials/burnt.json") << "the screen shows Search";
    EXPECT_EQ(t.Get<MeshRenderer>("Machine/Body")->sharedMaterial.path, "materials/burnt.json");
    EXPECT_FALSE(t.Get<AudioSource>("Machine")->enabled()) << "the crash sound silences the machine";

    // Status 1 gives the second blast something to undo: a repeated crash would put it back to 0.
    bazooka->Status = 1;
    Blast();
    t.Run(4, kDt);
    EXPECT_EQ(bazooka->Status, 1) << "a second blast changes nothing";
    EXPECT_EQ(machine->GetComponents<Rigidbody>().size(), 1u);
    ExpectGoneAfter(t, "Machine", 60 - 8 * kDt);  // removed 60 s after the crash, 8 frames ago
}

TEST_F(MachineTest, WithoutBazookaFireOrPartsTheCrashStillHappens) {
    Load("");
    auto* crash = t.Get<Exp_machine>("Machine");
    // D2_destroy stays set while the other references are cleared, so Launcher must survive and
    // Radar must still go: an empty reference skips its own step and not those after it.
    crash->PacrSys_Fire.reset();
    crash->D1_destroy.reset();
    crash->explotionMaterial = {};
    Blast();
    t.Run(4, kDt);
    EXPECT_EQ(machine->tag, "goal_crashed");
    EXPECT_NE(t.Find("Machine/Launcher"), nullptr);
    EXPECT_EQ(t.Find("Machine/Radar"), nullptr);
    EXPECT_EQ(t.Get<MeshRenderer>("Machine/Body")->sharedMaterial.path, "materials/paint.json");
    for (const auto& line : t.log().Captured()) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
}

// The whole exchange: the bazooka locks on the machine, its rocket's blast crashes it, the wreck
// stays in the sight but the bazooka is idle until the helicopter passes a checkpoint, and even
// then the wreck takes no lock.
TEST_F(MachineTest, TheBazookaStaysIdleAfterACrashUntilTheCheckpointReArmsIt) {
    t.WriteTemplate("templates/Shell.json", R"({"object": {"name": "Shell", "components": [
        {"type": "Roket", "fields": {"Speed": 30, "Exp": {"template": "templates/Blast.json"}, "Exp_Rend": {"template": "templates/Blast.json"}}}]}})");
    // The sight is 30 m deep and centred 15 m ahead of the bazooka at z -20, so it covers z -20 to
    // 10 and holds the parked machine at z 0 from the start.
    Load("", R"(, {"name": "Bazooka", "tag": "Bazuka", "position": [0, 0.5, -20], "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [3, 3, 30], "center": [0, 0, 15]}},
        {"type": "BAZUKA", "fields": {"roket": {"template": "templates/Shell.json"}, "roket_dot": "Bazooka", "lazerBazuka": "Bazooka"}},
        {"type": "ParticleSystem", "fields": {"playOnAwake": false}}]},
        {"name": "Checkpoint", "position": [40, 0, 0], "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
          {"type": "BAZUKA_OFF", "fields": {"off_bazuka": "Bazooka"}}]},
        {"name": "Verto", "tag": "goal_I", "position": [40, 0, -20], "components": [{"type": "BoxCollider"}]})");
    auto* bazooka = t.Get<BAZUKA>("Bazooka");
    t.RunSeconds(2, kDt);
    ASSERT_EQ(machine->tag, "goal_crashed") << "locked, fired, crashed";
    EXPECT_EQ(bazooka->Status, 0);
    EXPECT_FALSE(bazooka->Shoot);
    const int shells = Count(t.scene(), "Shell");
    t.RunSeconds(2, kDt);
    EXPECT_EQ(Count(t.scene(), "Shell"), shells) << "idle: no lock on the wreck, no rocket";
    t.Find("Verto")->SetPosition({40, 0, 0});
    t.Run(3, kDt);
    EXPECT_EQ(bazooka->Status, 1) << "searching again";
    // The wreck is still inside the sight and Status is 1, so the tag alone prevents a lock:
    // OnTriggerStay wants exactly "goal" and the wreck carries "goal_crashed".
    t.RunSeconds(2, kDt);
    EXPECT_FALSE(bazooka->Shoot) << "a wreck does not take the lock";
}

}  // namespace
