#pragma once
// Game time of the running scene and the frame-counted timer helper.

#include <cmath>
#include <cstdint>
#include <string>

namespace vr {

struct Time {
    double time = 0;               // game seconds since the game started (scene loads keep it)
    float deltaTime = 0;           // this frame's time, seconds
    float fixedDeltaTime = 0.02f;  // one physics step, seconds
    double timeSinceSceneLoad = 0;
    uint64_t frameCount = 0;       // frames run so far
    // While the physics steps run, deltaTime reads as fixedDeltaTime (what FixedUpdate expects).
    bool inFixedStep = false;
    // Headless runs (the sim) set this: the local clock then follows game time, so that a run
    // with the same inputs repeats to the letter.
    bool clockFollowsGameTime = false;
};

// The frame time rounded up to a whole number: 1 for every frame of up to one second, 2 for
// 1.5 s. Frame-counted timers (an int `Timer` field) count down by this each frame.
inline int FrameTicks(float dt) { return static_cast<int>(std::ceil(dt)); }

// The local wall-clock time as "HH:MM:SS", and seconds since local midnight.
std::string LocalClockText();
double LocalClockSeconds();
// The millisecond part (0..999) of the local clock time now; of game time when `time` says the
// clock follows it.
int LocalClockMillisecond(const Time& time);

}  // namespace vr
