#pragma once
// Work that a scene runs later: operations invoked by name after a delay or repeatedly,
// routines waiting across frames, and objects waiting for their destruction time.
//
// Due invokes run in the invokes phase of the frame, in order of their due time and then of
// scheduling. A repeating invoke keeps its own cadence (first, first + period, first + 2 period,
// ...) whatever the frame time: a long frame runs each occurrence that fell due in it, up to
// kMaxOccurrencesPerFrame occurrences in all in one frame (the rest run in the next frames). A
// repeating period of 0 means once every frame. Invokes keep running on disabled components and
// inactive objects; they end when the component is destroyed or cancelled, and none runs once
// it (or its object) is marked for destruction. An invoke that throws is logged and, if
// repeating, stays scheduled.
//
// Costs: scheduling and each occurrence that runs are O(log n) in the invokes waiting (a heap
// on due time and order); a frame in which many fall due at once takes them out in one pass
// and sorts them, about linear in their number. Cancelling and IsInvoking look through all the
// invokes waiting (O(n)).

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

    // Schedules `op` of `target` at time `now + delay`; with `period` >= 0 it repeats (0: once
    // every frame), with a negative period it runs once. Returns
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

    // Invokes waiting whose component still exists (for tests).
    size_t InvokeCount() const;
    void Clear();

    // At most this many occurrences run in one frame: a repeating invoke whose period is far
    // shorter than a (very long) frame still lets the frame end.
    static constexpr int kMaxOccurrencesPerFrame = 10000;

private:
    struct Invocation {
        Ref<Component> target;
        const OpInfo* op;
        double due;
        double period;
        uint64_t order;
        bool cancelled = false;
    };
    // The heap's order: the earliest due first, then the earliest scheduled.
    static bool Later(const Invocation& a, const Invocation& b) {
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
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
    // Drops cancelled invokes once they are most of the heap (they otherwise wait for their time).
    void CompactIfMostlyCancelled();
    // Runs one due occurrence (re-armed first when it repeats); false when it was cancelled or
    // its component is gone or marked.
    bool RunOne(Invocation inv, double now);
    template <typename F>
    void ForEachWaiting(F&& f);

    Log& log_;
    std::vector<Invocation> invokes_;  // a min-heap by Later
    // Above this many due in one frame, the due ones are taken out at once and sorted (batch_,
    // run from batchNext_ on) instead of sifted out of the heap one by one.
    static constexpr int kBatchAbove = 32;
    std::vector<Invocation> batch_;
    size_t batchNext_ = 0;
    std::vector<RoutineEntry> routines_;
    std::vector<PendingDestroy> destroys_;
    uint64_t nextOrder_ = 0;
    size_t cancelled_ = 0;  // cancelled invokes still in the heap (about: some may have run out)
    Routine::Handle running_;  // the routine being resumed, which must not be freed under itself
};

// The log line for an error escaping a hook: names the component, the hook and, for a missing
// reference, the component's field that was read ("'target' is destroyed") when the reference
// read is one of its registered fields, else what the error says.
std::string DescribeHookError(const Component& component, std::string_view hook, const std::exception& e);

}  // namespace vr
