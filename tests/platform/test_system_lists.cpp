// The systems' lists of live components (a horde's renderers, animators, sound sources): members
// in the order they joined through any mix of switching off and on and destruction, and
// component type tests that give dynamic_cast's answers.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSystem.h"
#include "tests/platform/TestComponents.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

std::vector<std::string> LightNames(Scene& scene) {
    std::vector<std::string> names;
    for (const Light* light : RenderSystem::Of(scene)->lights) names.push_back(light->gameObject().name);
    return names;
}

TEST(SystemLists, MembersKeepTheOrderTheyJoinedIn) {
    TestEngine t;
    std::string objects;
    for (int i = 0; i < 6; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "L)" + std::to_string(i) + R"(", "components": [{"type": "Light"}]})";
    ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + objects + "]}"));
    Scene& scene = t.scene();
    std::map<std::string, Light*> byName;
    for (const std::string name : {"L0", "L1", "L2", "L3", "L4", "L5"}) byName[name] = t.Get<Light>(name);
    auto light = [&](const char* name) { return byName.at(name); };
    EXPECT_EQ(LightNames(scene), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4", "L5"}));

    // Gaps in the middle, the last one leaving, a member leaving twice: the rest stay in order.
    light("L1")->SetEnabled(false);
    light("L3")->gameObject().SetActive(false);
    light("L5")->SetEnabled(false);
    light("L1")->SetEnabled(false);
    EXPECT_EQ(LightNames(scene), (std::vector<std::string>{"L0", "L2", "L4"}));
    // Coming back joins at the end; so does one that left while gaps were still open.
    light("L5")->SetEnabled(true);
    light("L1")->SetEnabled(true);
    light("L2")->SetEnabled(false);
    light("L3")->gameObject().SetActive(true);
    EXPECT_EQ(LightNames(scene), (std::vector<std::string>{"L0", "L4", "L5", "L1", "L3"}));
    // A destroyed one leaves at the end of the frame.
    scene.Destroy(&light("L4")->gameObject());
    t.Run(1);
    EXPECT_EQ(LightNames(scene), (std::vector<std::string>{"L0", "L5", "L1", "L3"}));
    const SystemList<Light>& lights = RenderSystem::Of(scene)->lights;
    ASSERT_EQ(lights.size(), 4u);
    EXPECT_EQ(lights[3], light("L3"));
}

// A component that two lists hold (no engine type does today) is found in each of them.
struct Member : Component {};

TEST(SystemLists, AMemberOfTwoListsLeavesEachOnItsOwn) {
    Member a, b, c;
    SystemList<Member> first, second;
    first.Join(&a);
    first.Join(&b);
    second.Join(&c);
    second.Join(&a);
    second.Join(&b);
    first.Join(&a);  // already in
    first.Leave(&a);
    EXPECT_EQ(first.members(), (std::vector<Member*>{&b}));
    EXPECT_EQ(second.members(), (std::vector<Member*>{&c, &a, &b}));
    second.Leave(&c);
    second.Leave(&a);
    second.Leave(&a);
    EXPECT_EQ(second.members(), (std::vector<Member*>{&b}));
    first.Leave(&b);
    EXPECT_TRUE(first.empty());
    second.Leave(&b);
    EXPECT_TRUE(second.empty());
}

TEST(ComponentTypes, AsAnswersAsDynamicCastDoesForEveryType) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Box", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]},
        {"name": "Ball", "components": [{"type": "SphereCollider"}]}]})"));
    // Asked of the box first, then of the ball: an answer learnt for one type is not the other's.
    for (const char* name : {"Box", "Ball", "Box", "Ball"}) {
        for (const auto& c : t.scene().Find(name)->components()) {
            SCOPED_TRACE(std::string(name) + " " + c->type().name);
            EXPECT_EQ(c->As<BoxCollider>(), dynamic_cast<BoxCollider*>(c.get()));
            EXPECT_EQ(c->As<SphereCollider>(), dynamic_cast<SphereCollider*>(c.get()));
            EXPECT_EQ(c->As<Collider>(), dynamic_cast<Collider*>(c.get()));
            EXPECT_EQ(c->As<Rigidbody>(), dynamic_cast<Rigidbody*>(c.get()));
        }
    }
    EXPECT_NE(t.scene().Find("Ball")->GetComponent<Collider>(), nullptr);
    EXPECT_EQ(t.scene().Find("Ball")->GetComponent<BoxCollider>(), nullptr);
}

}  // namespace
