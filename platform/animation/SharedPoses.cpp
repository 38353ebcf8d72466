/*
 * Samples all tracks of a state once and hands the same parts to later callers with the same state
 * and time, from a small ring of entries.
 */
#include "platform/animation/SharedPoses.h"

namespace vr {

SharedPoses::Part SharedPoses::Sample(const AnimatorController::Track& track, float time) {
    Part part;
    part.moves = SampleTrackPosition(track, time, part.position);
    Quat q;
    part.turns = SampleTrackRotation(track, time, q);
    if (part.turns) part.rotation = glm::normalize(q);
    return part;
}

void SharedPoses::Clear() {
    for (Entry& e : entries_) {
        e.controller.reset();
        // Once the controller is let go, another state could be allocated at this address and
        // match by mistake.
        e.state = nullptr;
    }
    next_ = 0;
}

const SharedPoses::Part* SharedPoses::Find(const std::shared_ptr<AnimatorController>& controller,
                                           const AnimatorController::State& state, float stateTime) {
    // The same time bit for bit: a pose depends on nothing else.
    for (const Entry& e : entries_)
        if (e.state == &state && SameBits(e.stateTime, stateTime)) return e.parts.data();
    Entry& e = entries_[next_];
    // A hit does not renew an entry: after Clear, the ninth new pair overwrites the first.
    next_ = (next_ + 1) % kEntries;
    if (e.controller != controller) e.controller = controller;
    e.state = &state;
    e.stateTime = stateTime;
    e.parts.resize(state.tracks.size());
    const float time = state.PoseTime(stateTime);
    for (size_t i = 0; i < state.tracks.size(); ++i) e.parts[i] = Sample(state.tracks[i], time);
    return e.parts.data();
}

}  // namespace vr
