// The transform arithmetic every object's pose goes through.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/Math.h"

using namespace vr;

namespace {

bool SameBits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof(Quat)) == 0; }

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

}  // namespace
