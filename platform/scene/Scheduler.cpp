/*
 * Keeps three lists of deferred work and runs what has come due: operations in a heap by due time,
 * routines polled once a pass, and handles of objects to destroy. Entries name their component
 * through a Ref that is looked up again when their turn comes, so a component may go away while
 * work for it waits. Cancelling only flags an invoke and counts it; the entry leaves when it is
 * popped or when the heap is compacted. While a large batch runs, the waiting invokes are split
 * between invokes_ and batch_, so code that searches or counts them reads both.
 */
#include "platform/scene/Scheduler.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr {

namespace {
// Due times are sums of doubles, so a tiny excess must still count as reached: 0.1 + 0.2 gives
// 0.30000000000000004, which is due at 0.3.
constexpr double kTimeEpsilon = 1e-9;

// Dead for the game: marked for destruction, or its object is.
bool Marked(const Component& c) { return c.destroying(); }
}  // namespace

std::string DescribeHookError(const Component& component, std::string_view hook, const std::exception& e) {
    const std::string where = fmt::format("{}.{} on '{}'", component.type().name, hook, component.gameObject().Path());
    if (const auto* missing = dynamic_cast<const MissingReference*>(&e)) {
        // Name the component's field that holds the reference read, when it is one of them.
        if (missing->reference)
            for (const FieldInfo& f : component.type().fields)
                if (f.holds && f.holds(component, missing->reference))
                    return fmt::format("MissingReference in {}: '{}' is {}", where, f.name,
                                       missing->wasEmpty ? "not set" : "destroyed");
        // Reached when the exception carries no reference or no registered field holds it.
        return fmt::format("MissingReference in {}: {}", where, e.what());
    }
    return fmt::format("Error in {}: {}", where, e.what());
}

void Scheduler::Report(const Component& target, std::string_view where, const std::exception& e) {
    log_.Warn(DescribeHookError(target, where, e));
}

bool Scheduler::Invoke(Component& target, std::string_view op, double now, double delay, double period) {
    const OpInfo* info = target.type().FindOp(op, ArgKind::None);
    // The argument kind is checked on the result too, because RunOne calls the operation with an
    // empty ArgValue.
    if (!info || info->arg != ArgKind::None) {
        log_.Write(fmt::format("Invoke: {} has no operation '{}' without argument ({})", target.type().name, op,
                               target.gameObject().Path()));
        return false;
    }
    // A negative delay counts as 0: delay -2 at time 5 is due at 5. The rising order number makes
    // invokes with equal due times run in the order they were made.
    invokes_.push_back(Invocation{Ref<Component>(&target), info, now + std::max(0.0, delay), period, nextOrder_++});
    std::push_heap(invokes_.begin(), invokes_.end(), Later);
    return true;
}

// Entries before batchNext_ have been moved out and are skipped. The callback may set `cancelled`
// without rebuilding the heap, since Later compares only due time and order.
template <typename F>
void Scheduler::ForEachWaiting(F&& f) {
    for (auto& inv : invokes_) f(inv);
    for (size_t i = batchNext_; i < batch_.size(); ++i) f(batch_[i]);
}

void Scheduler::Cancel(const Component& target) {
    ForEachWaiting([&](Invocation& inv) {
        // Skipping entries already flagged keeps a second Cancel from counting the same invoke
        // twice.
        if (!inv.cancelled && inv.target.handle() == target.handle()) {
            inv.cancelled = true;
            ++cancelled_;
        }
    });
    CompactIfMostlyCancelled();
}

void Scheduler::Cancel(const Component& target, std::string_view op) {
    ForEachWaiting([&](Invocation& inv) {
        if (!inv.cancelled && inv.target.handle() == target.handle() && inv.op->name == op) {
            inv.cancelled = true;
            ++cancelled_;
        }
    });
    CompactIfMostlyCancelled();
}

// Runs from 64 cancelled entries on, and only when they are at least half of the heap: of 200
// invokes, 99 cancelled ones stay and the 100th triggers it.
void Scheduler::CompactIfMostlyCancelled() {
    // Not while a batch runs: its entries are counted in cancelled_ but not in the heap.
    if (!batch_.empty() || cancelled_ < 64 || cancelled_ * 2 < invokes_.size()) return;
    // Invokes of vanished components go too. Erasing breaks the heap order, hence the rebuild
    // before anything is popped again.
    std::erase_if(invokes_, [](const Invocation& inv) { return inv.cancelled || !inv.target.alive(); });
    std::make_heap(invokes_.begin(), invokes_.end(), Later);
    cancelled_ = 0;
}

// Asked from inside the running operation, a one-time invoke is no longer found, while a repeating
// one is, because RunOne has already put it back.
bool Scheduler::IsInvoking(const Component& target, std::string_view op) const {
    auto is = [&](const Invocation& inv) {
        return !inv.cancelled && inv.target.handle() == target.handle() && inv.op->name == op;
    };
    return std::any_of(invokes_.begin(), invokes_.end(), is) ||
           std::any_of(batch_.begin() + static_cast<std::ptrdiff_t>(batchNext_), batch_.end(), is);
}

bool Scheduler::RunOne(Invocation inv, double now) {
    if (inv.cancelled) {
        // The flagged entry has left the lists, so it stops counting; the test keeps the unsigned
        // counter from wrapping below 0.
        if (cancelled_ > 0) --cancelled_;
        return false;
    }
    Component* target = inv.target.TryGet();
    // Returning before the entry is put back is what ends a repetition together with its
    // component.
    if (!target || Marked(*target)) return false;
    const OpInfo* op = inv.op;
    // With period 0.1, an entry due at 2.0 in a frame at 2.35 comes back at 2.1 and runs again in
    // the same pass, until 2.4 lies ahead. Period 0 lands at now + 4e-9, beyond the pass's limit
    // of now + 1e-9, so it cannot run twice in one pass.
    if (inv.period >= 0) {
        // Back in the heap before the call, which may cancel it or schedule more.
        inv.due = inv.period > 0 ? inv.due + inv.period : now + kTimeEpsilon * 4;  // 0: once a frame
        invokes_.push_back(std::move(inv));
        std::push_heap(invokes_.begin(), invokes_.end(), Later);
    }
    try {
        op->call(*target, ArgValue{});
    } catch (const std::exception& e) {
        Report(*target, op->name, e);
    }
    // A call that threw counts as run, so it uses up the frame's cap as well.
    return true;
}

void Scheduler::RunDueInvokes(double now) {
    const double limit = now + kTimeEpsilon;
    auto due = [&](const Invocation& inv) { return inv.due <= limit; };
    int ran = 0;
    // A few due: straight from the heap.
    for (int popped = 0; popped < kBatchAbove && ran < kMaxOccurrencesPerFrame; ++popped) {
        if (invokes_.empty() || !due(invokes_.front())) return;
        // pop_heap only moves the earliest entry to the back. It is taken out of the vector before
        // RunOne, whose call may push to that vector.
        std::pop_heap(invokes_.begin(), invokes_.end(), Later);
        Invocation inv = std::move(invokes_.back());
        invokes_.pop_back();
        ran += RunOne(std::move(inv), now);
    }
    if (invokes_.empty() || !due(invokes_.front())) return;

    // Many due at once (a wave of spawns): take them all out in one pass and sort them, rather
    // than sifting the heap once for each. Invokes that the calls schedule for now go to the
    // heap and are merged in by the same order.
    auto split = std::partition(invokes_.begin(), invokes_.end(), [&](const Invocation& inv) { return !due(inv); });
    batch_.assign(std::make_move_iterator(split), std::make_move_iterator(invokes_.end()));
    invokes_.erase(split, invokes_.end());
    // partition has upset the order of the invokes that stay, so the heap is rebuilt before the
    // calls below push to it.
    std::make_heap(invokes_.begin(), invokes_.end(), Later);
    // The swapped arguments turn Later into "earlier", so the batch runs from front to back: due 3
    // comes before due 5.
    std::sort(batch_.begin(), batch_.end(), [](const Invocation& a, const Invocation& b) { return Later(b, a); });
    batchNext_ = 0;
    while (ran < kMaxOccurrencesPerFrame) {
        // Merges two ordered sources: if the next batch entry is due at 4.2 and a repeat came back
        // to the heap at 4.1, the repeat goes first.
        const bool fromHeap = !invokes_.empty() && due(invokes_.front()) &&
                              (batchNext_ == batch_.size() || Later(batch_[batchNext_], invokes_.front()));
        if (fromHeap) {
            std::pop_heap(invokes_.begin(), invokes_.end(), Later);
            Invocation inv = std::move(invokes_.back());
            invokes_.pop_back();
            ran += RunOne(std::move(inv), now);
        } else if (batchNext_ < batch_.size()) {
            // batchNext_ moves on before the call starts, so Cancel and IsInvoking inside it no
            // longer see this entry.
            ran += RunOne(std::move(batch_[batchNext_++]), now);
        } else {
            break;
        }
    }
    // Past the cap: what is left waits for the next frame.
    for (size_t i = batchNext_; i < batch_.size(); ++i) {
        // Due time, order and cancelled flag go back unchanged, so the entry keeps its place in
        // line.
        invokes_.push_back(std::move(batch_[i]));
        std::push_heap(invokes_.begin(), invokes_.end(), Later);
    }
    batch_.clear();
    batchNext_ = 0;
}

size_t Scheduler::InvokeCount() const {
    auto waiting = [](const Invocation& inv) { return !inv.cancelled && inv.target.alive(); };
    return static_cast<size_t>(std::count_if(invokes_.begin(), invokes_.end(), waiting) +
                               std::count_if(batch_.begin() + static_cast<std::ptrdiff_t>(batchNext_), batch_.end(), waiting));
}

void Scheduler::AddRoutine(Component& owner, Routine routine) {
    routines_.push_back(RoutineEntry{Ref<Component>(&owner), std::move(routine)});
}

void Scheduler::StopRoutines(const Component& owner) {
    for (auto& r : routines_) {
        if (r.owner.handle() != owner.handle()) continue;
        // A routine may stop its own owner's routines. Its entry is then only flagged, and
        // RunRoutines resets it once resume has returned. Entries are not erased here, so the
        // indices of a pass in progress stay valid.
        if (running_ && r.routine.handle() == running_)
            r.stopRequested = true;
        else
            r.routine.Reset();
    }
}

void Scheduler::RunRoutines(double now) {
    SetRoutineClock(now);
    // Routines started during this pass wait for the next frame.
    const size_t count = routines_.size();
    // Goes by index, since resumed code may add routines and make the vector reallocate.
    for (size_t i = 0; i < count; ++i) {
        Component* owner = routines_[i].owner.TryGet();
        if (!owner || routines_[i].routine.done()) {
            routines_[i].routine.Reset();
            continue;
        }
        if (Marked(*owner)) continue;  // ends with its owner at the end of the frame
        auto& promise = routines_[i].routine.promise();
        // A wait is for the next pass, for a condition or for a time, tested in that order. A
        // condition that throws ends its routine.
        bool ready;
        if (promise.waitFrame) {
            ready = true;
        } else if (promise.until) {
            try {
                ready = promise.until();
            } catch (const std::exception& e) {
                Report(*owner, "routine", e);
                routines_[i].routine.Reset();
                continue;
            }
        } else {
            ready = promise.resumeAt <= now + kTimeEpsilon;
        }
        if (!ready) continue;
        Routine::Handle h = routines_[i].routine.handle();
        // The old wait is cleared before resuming, because the resumed code stores its next wait
        // in the same promise; clearing afterwards would wipe that one.
        promise.waitFrame = false;
        promise.until = nullptr;
        running_ = h;
        h.resume();
        running_ = {};
        // The resumed code may have started routines (pushed to routines_) or stopped this one.
        if (routines_[i].stopRequested) {
            routines_[i].routine.Reset();
            continue;
        }
        if (h.promise().error) {
            try {
                std::rethrow_exception(h.promise().error);
            } catch (const std::exception& e) {
                // The owner is looked up again, as the resumed code may have destroyed it.
                if (Component* o = routines_[i].owner.TryGet()) Report(*o, "routine", e);
            }
            routines_[i].routine.Reset();
        }
    }
    // Finished entries are dropped only after the loop, which counts on fixed positions.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const RoutineEntry& r) { return r.routine.done() || !r.owner.alive(); }),
                    routines_.end());
}

// Keeps the handle rather than the object's address, so the object may go away earlier by another
// path.
void Scheduler::DestroyLater(Object& object, double due) { destroys_.push_back(PendingDestroy{object.handle(), due}); }

// Only hands over the handles and forgets them; the destruction itself is the caller's step.
std::vector<Handle> Scheduler::TakeDueDestructions(double now) {
    std::vector<Handle> due;
    if (destroys_.empty()) return due;
    // Stable: in the order they were asked for.
    auto keep = std::stable_partition(destroys_.begin(), destroys_.end(),
                                      [&](const PendingDestroy& d) { return d.due > now + kTimeEpsilon; });
    for (auto it = keep; it != destroys_.end(); ++it) due.push_back(it->target);
    destroys_.erase(keep, destroys_.end());
    return due;
}

void Scheduler::Clear() {
    invokes_.clear();
    batch_.clear();
    batchNext_ = 0;
    cancelled_ = 0;
    routines_.clear();
    destroys_.clear();
}

}  // namespace vr
