#pragma once
// The poses sampled in one animation pass, for the animators that play the same state at the
// same moment: a horde of one controller starts its states together (the same frame, the same
// clock), so most of its animators pose at a time another one has just sampled. They take the
// values from here instead of sampling every track again (two sines a turning bone) and
// normalising the turn again. Taken values are bit for bit what sampling gives.
//
// Valid for one pass: Clear() forgets everything (keys may change between frames). A handful
// of (state, time) pairs are kept, the oldest replaced first; the lists grow to the longest
// state met and are reused, so no allocation after the first frames.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/animation/AnimatorController.h"

namespace vr {

class SharedPoses {
public:
    // One track's pose: what Animator writes to its object.
    struct Part {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};  // normalised
        bool moves = false;         // the track has position keys
        bool turns = false;         // ...rotation keys
    };
    // The pose of `track` at `time` seconds of its state (see SampleTrackPosition).
    static Part Sample(const AnimatorController::Track& track, float time);

    // Forgets every pose (and lets go of the controllers it held).
    void Clear();
    // The pose of every track of `state` (a state of `controller`) `stateTime` seconds after
    // it started, one Part per track in order: from an earlier call with the same state and
    // time bit for bit, or sampled now. Valid until the next call.
    const Part* Find(const std::shared_ptr<AnimatorController>& controller, const AnimatorController::State& state,
                     float stateTime);

private:
    struct Entry {
        std::shared_ptr<AnimatorController> controller;  // held: the state cannot go while listed
        const AnimatorController::State* state = nullptr;
        float stateTime = 0;
        std::vector<Part> parts;
    };
    static constexpr size_t kEntries = 8;
    std::array<Entry, kEntries> entries_;
    size_t next_ = 0;  // the entry replaced next
};

}  // namespace vr
