#pragma once
// Work that a scene runs later: operations invoked by name after a delay or repeatedly,
// routines waiting across frames, and objects waiting for their destruction time.
//
// Due invokes run in the invokes phase of the frame, in order of their due time and then of
// scheduling. A repeating invoke keeps its own cadence (first, first + period, first + 2 period,
// ...) whatever the frame time: a long frame runs each occurrence that fell due in it. Invokes
// keep running on disabled components and inactive objects; they end when the component is
// destroyed or cancelled. An invoke that throws is logged and, if repeating, stays scheduled.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Handle.h"
#include "platform/scene/Routine.h"

namespace vr {

class Component;
class Log;
struct OpInfo;

class Scheduler {
public:
    explicit Scheduler(Log& log) : log_(log) {}

    // Schedules `op` of `target` at time `now + delay`; with `period` > 0 it repeats. Returns
    // false (and logs why) when the component's type has no such operation without argument.
    bool Invoke(Component& target, std::string_view op, double now, double delay, double period = -1);
    void Cancel(const Component& target);
    void Cancel(const Component& target, std::string_view op);
    bool IsInvoking(const Component& target, std::string_view op) const;
    // Runs every invoke due at `now`.
    void RunDueInvokes(double now);

    // Takes `routine` (already run to its first wait) for `owner`.
    void AddRoutine(Component& owner, Routine routine);
    void StopRoutines(const Component& owner);
    // Resumes every routine whose wait is over at `now`; `now` is also the routines' clock.
    void RunRoutines(double now);
    size_t RoutineCount() const { return routines_.size(); }

    // Destroys `object` (an object or component) at the end of the first frame ending at or
    // after `due`.
    void DestroyLater(Object& object, double due);
    // Takes the objects whose destruction time has come.
    std::vector<Handle> TakeDueDestructions(double now);

    size_t InvokeCount() const { return invokes_.size(); }
    void Clear();

private:
    struct Invocation {
        Ref<Component> target;
        const OpInfo* op;
        double due;
        double period;
        uint64_t order;
        bool cancelled = false;
    };
    struct RoutineEntry {
        Ref<Component> owner;
        Routine routine;
        bool stopRequested = false;  // asked to stop while it was running
    };
    struct PendingDestroy {
        Handle target;
        double due;
    };
    void Report(const Component& target, std::string_view where, const std::exception& e);

    Log& log_;
    std::vector<Invocation> invokes_;
    std::vector<RoutineEntry> routines_;
    std::vector<PendingDestroy> destroys_;
    uint64_t nextOrder_ = 0;
    Routine::Handle running_;  // the routine being resumed, which must not be freed under itself
};

// The log line for an error escaping a hook: names the component, the hook and, for a missing
// reference, the component's reference fields that are empty or destroyed.
std::string DescribeHookError(const Component& component, std::string_view hook, const std::exception& e);

}  // namespace vr
