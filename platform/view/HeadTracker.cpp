#include "platform/view/HeadTracker.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/view/ViewSystem.h"

namespace vr {

static constexpr float kGravity = 9.81f;
// How strongly gravity pulls the fused orientation back (per second): high enough to hold pitch
// and roll against gyroscope drift, low enough that head motion's own acceleration barely shows.
static constexpr float kGravityGain = 2.0f;
// The head counts as still below this rate (rad/s) and within this much of 1 g (m/s^2).
static constexpr float kStillRate = 0.06f;
static constexpr float kStillAccel = 0.6f;

void HeadTracker::Describe(TypeBuilder<HeadTracker>& t) {
    t.Field("mouseSensitivity", &HeadTracker::mouseSensitivity, "degrees of head turn per pixel of mouse motion");
    t.Field("keySpeed", &HeadTracker::keySpeed, "degrees per second while an arrow key is held");
    t.Field("pitchLimit", &HeadTracker::pitchLimit, "degrees the head may look up or down");
    t.Field("useGyro", &HeadTracker::useGyro, "follow the device's gyroscope when it has one");
    t.Field("recenterKey", &HeadTracker::recenterKey, "the key that makes the current heading the forward one");
    t.Op("Recenter", &HeadTracker::Recenter);
}

float HeadingDegrees(const Quat& rotation) {
    const Vec3 f = rotation * kForward;
    const Vec3 u = rotation * kUp;
    const float sinPitch = std::clamp(-f.y, -1.0f, 1.0f);
    const float cosPitch = std::sqrt(std::max(0.0f, 1 - sinPitch * sinPitch));
    // Looking level the face's heading is its forward axis; looking down it is where the top
    // of the head points, looking up the opposite: both mixed by the pitch.
    const float hx = f.x * cosPitch + u.x * sinPitch;
    const float hz = f.z * cosPitch + u.z * sinPitch;
    return glm::degrees(std::atan2(hx, hz));
}

static float PitchDegrees(const Quat& rotation) {
    const Vec3 f = rotation * kForward;
    return glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f)));
}

static float WrapDegrees(float d) {
    d = std::fmod(d + 180.0f, 360.0f);
    if (d < 0) d += 360.0f;
    return d - 180.0f;
}

void HeadTracker::Start() { FromObject(); }
void HeadTracker::OnEnable() { JoinSystemList(this, &ViewSystem::headTrackers); }
void HeadTracker::OnDisable() { LeaveSystemList(this, &ViewSystem::headTrackers); }

void HeadTracker::FromObject() {
    const Quat q = gameObject().localRotation();
    yaw_ = HeadingDegrees(q);
    pitch_ = PitchDegrees(q);
}

void HeadTracker::AddMouse(float dx, float dy) {
    if (dx == 0 && dy == 0) return;
    mouseX_ += dx;
    mouseY_ += dy;
    hadInput_ = true;
}

void HeadTracker::AddGyro(const Vec3& rateIn, const Vec3& accel, float dt) {
    if (!useGyro || !(dt > 0) || dt > 0.5f) return;
    gyroActive_ = true;
    hadInput_ = true;
    const float accelLength = glm::length(accel);
    // Learn the gyroscope's bias while the head is still: what it reports then is its error.
    const bool still = glm::length(rateIn - bias_) < kStillRate && std::abs(accelLength - kGravity) < kStillAccel;
    stillTime_ = still ? stillTime_ + dt : 0;
    if (stillTime_ > 0.5f) bias_ += (rateIn - bias_) * std::min(1.0f, dt / 2.0f);
    Vec3 rate = rateIn - bias_;
    // Pull towards the measured gravity (the accelerometer reads "up" when at rest).
    if (accelLength > 0.5f * kGravity && accelLength < 1.5f * kGravity) {
        const Vec3 measuredUp = accel / accelLength;
        const Vec3 predictedUp = glm::inverse(device_) * kUp;
        rate += kGravityGain * glm::cross(measuredUp, predictedUp);
    }
    const float angle = glm::length(rate) * dt;
    if (angle > 1e-9f) device_ = glm::normalize(device_ * glm::angleAxis(angle, rate / glm::length(rate)));
}

void HeadTracker::Recenter() {
    if (gyroActive_) yawZero_ = HeadingDegrees(device_);
    else recenterPending_ = true;
    hadInput_ = true;
}

void HeadTracker::Apply(float dt) {
    const Input& input = engine().input;
    if (!recenterKey.empty() && input.GetKeyDown(recenterKey)) Recenter();
    const float keyX = (input.GetKey("Right") ? 1.0f : 0.0f) - (input.GetKey("Left") ? 1.0f : 0.0f);
    const float keyY = (input.GetKey("Down") ? 1.0f : 0.0f) - (input.GetKey("Up") ? 1.0f : 0.0f);
    if (keyX != 0 || keyY != 0) hadInput_ = true;
    if (!hadInput_) return;
    hadInput_ = false;
    if (gyroActive_) {
        yaw_ = WrapDegrees(HeadingDegrees(device_) - yawZero_);
        pitch_ = PitchDegrees(device_);
    } else {
        // Start from where the object points now, so a scripted or teleported turn is kept.
        FromObject();
        if (recenterPending_) yaw_ = 0;
    }
    recenterPending_ = false;
    yaw_ = WrapDegrees(yaw_ + mouseX_ * mouseSensitivity + keyX * keySpeed * dt);
    pitch_ = std::clamp(pitch_ + mouseY_ * mouseSensitivity + keyY * keySpeed * dt, -pitchLimit, pitchLimit);
    mouseX_ = mouseY_ = 0;
    gameObject().SetLocalRotation(EulerDegrees(pitch_, yaw_, 0));
}

const std::vector<HeadTracker*>& LiveHeadTrackers(Engine& engine) {
    static const std::vector<HeadTracker*> none;
    const ViewSystem* view = ViewSystem::Of(engine.scene());
    return view ? view->headTrackers.members() : none;
}

void ApplyHeadTracking(Engine& engine, const HeadInput& input, float dt) {
    for (HeadTracker* t : LiveHeadTrackers(engine)) {
        if (!t->IsLive()) continue;
        t->AddMouse(input.mouseDx, input.mouseDy);
        if (input.hasGyro) t->AddGyro(input.gyroRate, input.accel, input.gyroDt);
        t->Apply(dt);
    }
}

}  // namespace vr
