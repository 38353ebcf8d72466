/*
 * Turns the current heading toward the velocity's the shorter way round, keeping the last result
 * of each conversion.
 */
#include "platform/navigation/AgentTurn.h"

#include <algorithm>
#include <cmath>

namespace vr {

Quat AgentTurn::Toward(const Quat& rotation, const Vec3& velocity, float step) {
    const float want = glm::degrees(std::atan2(velocity.x, velocity.z));
    if (!read_ || !SameBits(rotation, readRotation_)) {
        const Vec3 f = rotation * kForward;
        readHeading_ = glm::degrees(std::atan2(f.x, f.z));
        readRotation_ = rotation;
        read_ = true;
    }
    const float have = readHeading_;
    // The difference wraps into -180..180 before the clamp: want 170, have -170 gives 880, then
    // 160, then -20, and a step of 5 makes it -5.
    const float delta = std::clamp(Fmod360(want - have + 540.0f) - 180.0f, -step, step);
    const float heading = have + delta;
    if (!made_ || !SameBits(heading, madeHeading_)) {
        madeRotation_ = YawDegrees(heading);
        madeHeading_ = heading;
        made_ = true;
    }
    return madeRotation_;
}

}  // namespace vr
