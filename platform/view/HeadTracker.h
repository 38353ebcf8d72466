#pragma once
// Turns its object (the head camera, tagged "MainCamera") with the head: the gyroscope on a
// phone, the mouse (relative mode) and the arrow keys on a desktop. Yaw and pitch only (no roll
// from the mouse); pitch stops at +-`pitchLimit`.
//
// Gyroscope: rates are integrated into an orientation and fused with the accelerometer's
// gravity (a complementary filter), which holds pitch and roll without drift; yaw drift is kept
// low by learning the gyroscope's bias while the head is still.
//
// Recentre (the `recenterKey`, or Recenter()): makes the current heading the forward one. Only
// yaw is reset, measured from the direction the face points even when the head is tilted.
//
// The tracker acts at the input moment of the frame, and only on frames with input: a scripted
// gaze (the sim's "head" command) is never overwritten by a still head.

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr { class Engine; }

namespace vr {

class HeadTracker : public Component {
    VR_COMPONENT(HeadTracker)
public:
    float mouseSensitivity = 0.15f;  // degrees per pixel of mouse motion
    float keySpeed = 90;             // degrees per second while an arrow key is held
    float pitchLimit = 85;           // degrees up or down
    bool useGyro = true;             // follow the gyroscope when the device has one
    std::string recenterKey = "R";

    // Head yaw and pitch in degrees (yaw relative to the last recentre).
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }

    // One frame of desktop input: mouse motion in pixels and arrow keys (-1, 0, 1 per axis).
    void AddMouse(float dx, float dy);
    // One gyroscope/accelerometer sample: rates in radians per second about the device's
    // x (pitch), y (yaw) and z (roll) axes, gravity in m/s^2 in the same axes, over `dt` seconds.
    void AddGyro(const Vec3& rate, const Vec3& accel, float dt);
    void Recenter();
    // Applies the frame's input to the object (called at the input moment).
    void Apply(float dt);

    // The fused device orientation (tests read it).
    const Quat& deviceOrientation() const { return device_; }
    const Vec3& gyroBias() const { return bias_; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void FromObject();
    float yaw_ = 0, pitch_ = 0;
    float mouseX_ = 0, mouseY_ = 0;
    bool hadInput_ = false;
    bool recenterPending_ = false;
    bool gyroActive_ = false;
    Quat device_{1, 0, 0, 0};     // integrated, gravity-corrected device orientation
    float yawZero_ = 0;           // device heading at the last recentre, degrees
    Vec3 bias_{0};
    float stillTime_ = 0;
};

// What the window and sensors gave in one frame (the `play` loop fills it).
struct HeadInput {
    float mouseDx = 0, mouseDy = 0;   // pixels of relative mouse motion
    bool hasGyro = false;             // a gyroscope sample came this frame
    Vec3 gyroRate{0};                 // radians per second, head axes (see AddGyro)
    Vec3 accel{0, 9.81f, 0};          // m/s^2, head axes
    float gyroDt = 0;                 // seconds the sample covers
};
// Feeds `input` to every live HeadTracker of the running scene and applies it.
void ApplyHeadTracking(Engine& engine, const HeadInput& input, float dt);
// The running scene's live head trackers, kept by its ViewSystem (no search of the scene; empty
// when the scene has none).
const std::vector<HeadTracker*>& LiveHeadTrackers(Engine& engine);

// The heading (yaw, degrees) the face points at under `rotation`, right even when the head is
// tilted far up or down: the forward and up axes' horizontal parts, weighed by the pitch.
float HeadingDegrees(const Quat& rotation);

}  // namespace vr
