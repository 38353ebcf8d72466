/*
 * Keeps the ring's progress and depth between game code and drawing. SetProgress stores a value
 * and marks it as fresh; EndFrame uses up that mark, so a value lasts for one drawn frame unless
 * it is set again.
 */
#include "platform/view/GazeReticle.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Scene.h"
#include "platform/view/ViewSystem.h"

namespace vr {

void GazeReticle::Describe(TypeBuilder<GazeReticle>& t) {
    t.Field("color", &GazeReticle::color, "the gaze ring");
    t.Field("progressColor", &GazeReticle::progressColor, "the arc that fills while a dwell counts down");
    t.Field("size", &GazeReticle::size, "degrees of view across the ring");
    t.Field("defaultDistance", &GazeReticle::defaultDistance, "metres at which the ring floats when the gaze meets nothing");
    t.Field("maxDistance", &GazeReticle::maxDistance, "metres looked through for something to rest on");
    t.Op("SetProgress", &GazeReticle::SetProgress);
}

void GazeReticle::SetProgress(float value) {
    // A zero dwell time can make the caller's division yield NaN, which a clamp would not remove;
    // non-finite values become 0.
    progress_ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0;
    setThisFrame_ = true;
}

void GazeReticle::EndFrame(float hitDistance, float dt) {
    if (!setThisFrame_) progress_ = 0;
    setThisFrame_ = false;
    const bool hit = hitDistance > 0 && std::isfinite(hitDistance);
    const float target = hit ? std::min(hitDistance, maxDistance) : defaultDistance;
    // The distance starts at -1, so the first call jumps straight to the target instead of easing
    // out from the eye.
    if (distance_ <= 0) {
        distance_ = target;
        return;
    }
    // Quick towards a hit, slower back to the resting depth, so a ray slipping off an edge for a
    // frame does not make the ring jump.
    const float tau = hit ? 0.05f : 0.3f;
    // The exponential makes the easing independent of frame rate: at 60 frames a second a hit
    // closes about 28% of the gap per frame, a miss about 5%.
    distance_ += (target - distance_) * (1 - std::exp(-std::max(dt, 0.0f) / tau));
}

void GazeReticle::OnEnable() { JoinSystemList(this, &ViewSystem::reticles); }
void GazeReticle::OnDisable() { LeaveSystemList(this, &ViewSystem::reticles); }

}  // namespace vr
