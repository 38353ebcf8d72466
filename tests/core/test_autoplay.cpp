// The test player of `sim --autoplay`: it turns the head at a human rate toward the nearest
// live target in view and rests on it.

#include <gtest/gtest.h>

#include <cmath>

#include "app/Autoplay.h"
#include "platform/physics/Collider.h"
#include "tests/core/CoreScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A target box on layer 11; `tag` decides whether it is live.
std::string Box(const std::string& name, const std::string& position, const std::string& tag = "goal") {
    return fmt::format(R"({{"name": "{}", "tag": "{}", "layer": 11, "position": {}, "components": [{{"type": "BoxCollider"}}]}})",
                       name, tag, position);
}

class AutoplayTest : public ::testing::Test {
protected:
    void Load(const std::string& objects) {
        ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Head", "tag": "MainCamera", "position": [0, 1.7, 0]}, )" +
                                objects + "]}"));
        t->inputHandlers.push_back(MakeAutoplay());
        head = t.Find("Head");
    }
    // Degrees between the gaze and the direction to `name`.
    float AngleTo(const char* name) {
        const Vec3 to = glm::normalize(t.Find(name)->GetComponent<Collider>()->bounds().center() - head->position());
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
        EXPECT_LE(turned, 120 * kDt + 0.01f) << "frame " << frame;
        gaze = head->forward();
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
    t.Run(30, kDt);
    EXPECT_GT(AngleTo("Behind"), 90) << "half a turn takes 1.5 s";
    t.Run(70, kDt);
    EXPECT_LT(AngleTo("Behind"), 0.1f);
}

TEST_F(AutoplayTest, PrefersATargetInSightOverOneBehindAWall) {
    Load(Box("Hidden", "[0, 1.7, 5]") + ", " + Box("Wall", "[0, 1.7, 3]", "Untagged") + ", " + Box("Open", "[5, 1.7, 5]"));
    t.Run(60, kDt);
    EXPECT_LT(AngleTo("Open"), 0.1f);
}

}  // namespace
