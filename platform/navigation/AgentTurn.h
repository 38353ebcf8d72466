#pragma once
// Inside the navigation layer: how an agent's object turns toward the way it walks, at most a
// given number of degrees a frame about the vertical, from the heading its rotation shows now.
//
// Each agent keeps one: it remembers the last rotation it read a heading from and the last
// heading it made a rotation for. An enemy that walks straight on faces the way it walks
// already, and meets the same rotation and heading again frame after frame; then neither an
// arc tangent nor a sine is worked out again. The result is bit for bit the same either way.

#include "platform/base/Math.h"

namespace vr {

class AgentTurn {
public:
    // The world rotation for an object whose world rotation is `rotation` now and that walks
    // along `velocity` (its vertical part is not looked at), turned by at most `step` degrees.
    Quat Toward(const Quat& rotation, const Vec3& velocity, float step);

private:
    bool read_ = false;  // the two below are known
    Quat readRotation_{1, 0, 0, 0};
    float readHeading_ = 0;  // degrees, the heading readRotation_ faces
    bool made_ = false;      // the two below are known
    float madeHeading_ = 0;
    Quat madeRotation_{1, 0, 0, 0};  // YawDegrees(madeHeading_)
};

}  // namespace vr
