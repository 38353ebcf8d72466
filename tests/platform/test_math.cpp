// The transform arithmetic every object's pose goes through.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "platform/base/Math.h"
#include "platform/navigation/AgentTurn.h"

using namespace vr;

namespace {

// EulerDegrees skips the sine and cosine of a zero turn: its quaternions must stay those of the
// three axis turns multiplied out, to the bit (signed zeros included), or saved poses and
// headless runs would drift.
TEST(EulerDegrees, GivesTheAxisTurnsProductToTheBit) {
    const float z = 0.0f, nz = -0.0f;
    const Vec3 cases[] = {
        {z, z, z},       {nz, nz, nz},    {z, 37.5f, z},     {nz, 37.5f, nz},  {z, -120, z},
        {12, z, z},      {z, z, -45},     {30, 200, -10},    {90, z, 180},     {z, nz, z},
        {-90, 1e-20f, z}, {z, 359.99f, nz}, {1e30f, z, z},
    };
    for (const Vec3& d : cases) {
        const Vec3 r = glm::radians(d);
        const Quat expected = glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
        EXPECT_TRUE(SameBits(EulerDegrees(d), expected)) << "(" << d.x << ", " << d.y << ", " << d.z << ")";
    }
}

// The crowd turns every walking enemy with YawDegrees: it must be EulerDegrees(0, y, 0) to the
// bit, signed zeros included, for every heading it can meet.
TEST(EulerDegrees, YawAloneIsTheFullProductToTheBit) {
    std::vector<float> headings = {0.0f, -0.0f, 1e-30f, -1e-30f, 90, -90, 180, -180, 359.9999f, 540, -720, 1e7f,
                                   std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity()};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> anyHeading(-720, 720);
    for (int i = 0; i < 20000; ++i) headings.push_back(anyHeading(random));
    for (float y : headings) EXPECT_TRUE(SameBits(YawDegrees(y), EulerDegrees(0, y, 0))) << y;
}

TEST(Fmod360, IsTheLibraryRemainderToTheBit) {
    std::vector<float> angles = {0.0f, -0.0f, 1e-30f, 359.99997f, 360, 360.00003f, 719.99994f, 720, 1079.9999f, 1080,
                                 -1e-30f, -360, -725.5f, 5000.25f, std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> anySum(-10, 1100);
    for (int i = 0; i < 20000; ++i) angles.push_back(anySum(random));
    for (float a : angles) EXPECT_TRUE(SameBits(Fmod360(a), std::fmod(a, 360.0f))) << a;
}

// An agent's turn toward the way it walks, as the crowd worked it out before it remembered
// anything: the heading read from the rotation, the step held to the frame's limit.
Quat TurnWorkedOut(const Quat& rotation, const Vec3& v, float step) {
    const float want = glm::degrees(std::atan2(v.x, v.z));
    const Vec3 f = rotation * kForward;
    const float have = glm::degrees(std::atan2(f.x, f.z));
    const float delta = std::clamp(std::fmod(want - have + 540.0f, 360.0f) - 180.0f, -step, step);
    return EulerDegrees(0, have + delta, 0);
}

// What it remembers (the last rotation read, the last heading made) never gives another turn:
// a walk that settles on its way, turns, reverses, crawls, and is turned by code in between.
TEST(AgentTurn, GivesTheTurnWorkedOutFromScratchToTheBit) {
    struct Leg {
        Vec3 velocity;
        int frames;
        bool turnedByCode;  // something else turns the object before the leg
    };
    const Leg walk[] = {{{0, 0, 1.3f}, 40, false},    {{1, 0, 1}, 60, false},       {{-1.3f, 0.2f, -0.01f}, 90, false},
                        {{-1.3f, 0, -0.01f}, 30, true}, {{0.011f, 0, 0.002f}, 20, false}, {{0.5f, 0, -2}, 80, true}};
    AgentTurn turn;
    Quat remembered = glm::normalize(EulerDegrees(0, 33, 0)), fresh = remembered;
    int frame = 0;
    for (const Leg& leg : walk) {
        if (leg.turnedByCode) remembered = fresh = glm::normalize(EulerDegrees(0, frame * 7.0f, 0));
        for (int i = 0; i < leg.frames; ++i, ++frame) {
            // Nudged a little every other frame, as a crowd's velocities are.
            const Vec3 v = leg.velocity * (i % 2 ? 1.0f : 1.0000001f);
            remembered = glm::normalize(turn.Toward(remembered, v, 160.0f / 60));
            fresh = glm::normalize(TurnWorkedOut(fresh, v, 160.0f / 60));
            ASSERT_TRUE(SameBits(remembered, fresh)) << "frame " << frame;
        }
    }
}

}  // namespace
