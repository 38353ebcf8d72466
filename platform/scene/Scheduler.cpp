#include "platform/scene/Scheduler.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr {

namespace {
constexpr double kTimeEpsilon = 1e-9;
// A repeating invoke whose period is far shorter than a (very long) frame still ends the frame.
constexpr int kMaxOccurrencesPerFrame = 10000;
}  // namespace

std::string DescribeHookError(const Component& component, std::string_view hook, const std::exception& e) {
    const std::string where = fmt::format("{}.{} on '{}'", component.type().name, hook, component.gameObject().Path());
    if (const auto* missing = dynamic_cast<const MissingReference*>(&e)) {
        // Name the reference fields in the state that was read: never set, or destroyed.
        const RefState wanted = missing->wasEmpty ? RefState::Empty : RefState::Destroyed;
        std::string fields;
        for (const FieldInfo& f : component.type().fields)
            if (f.missing && f.missing(component) == wanted) fields += (fields.empty() ? "'" : ", '") + f.name + "'";
        if (!fields.empty())
            return fmt::format("MissingReference in {}: {} {} {}", where, fields,
                               fields.find(',') == std::string::npos ? "is" : "are",
                               missing->wasEmpty ? "not set" : "destroyed");
        return fmt::format("MissingReference in {}: {}", where, e.what());
    }
    return fmt::format("Error in {}: {}", where, e.what());
}

void Scheduler::Report(const Component& target, std::string_view where, const std::exception& e) {
    log_.Write(DescribeHookError(target, where, e));
}

bool Scheduler::Invoke(Component& target, std::string_view op, double now, double delay, double period) {
    const OpInfo* info = target.type().FindOp(op, ArgKind::None);
    if (!info || info->arg != ArgKind::None) {
        log_.Write(fmt::format("Invoke: {} has no operation '{}' without argument ({})", target.type().name, op,
                               target.gameObject().Path()));
        return false;
    }
    invokes_.push_back(Invocation{Ref<Component>(&target), info, now + std::max(0.0, delay), period, nextOrder_++});
    return true;
}

void Scheduler::Cancel(const Component& target) {
    for (auto& inv : invokes_)
        if (inv.target.handle() == target.handle()) inv.cancelled = true;
}

void Scheduler::Cancel(const Component& target, std::string_view op) {
    for (auto& inv : invokes_)
        if (inv.target.handle() == target.handle() && inv.op->name == op) inv.cancelled = true;
}

bool Scheduler::IsInvoking(const Component& target, std::string_view op) const {
    for (const auto& inv : invokes_)
        if (!inv.cancelled && inv.target.handle() == target.handle() && inv.op->name == op) return true;
    return false;
}

void Scheduler::RunDueInvokes(double now) {
    for (int guard = 0; guard < kMaxOccurrencesPerFrame; ++guard) {
        // The earliest due invocation, by due time then by scheduling order.
        Invocation* next = nullptr;
        for (auto& inv : invokes_) {
            if (inv.cancelled || inv.due > now + kTimeEpsilon) continue;
            if (!next || inv.due < next->due || (inv.due == next->due && inv.order < next->order)) next = &inv;
        }
        if (!next) break;
        Component* target = next->target.TryGet();
        if (!target) {
            next->cancelled = true;
            continue;
        }
        const OpInfo* op = next->op;
        if (next->period > 0) {
            next->due += next->period;
        } else if (next->period == 0) {
            next->due = now + kTimeEpsilon * 4;  // once a frame
        } else {
            next->cancelled = true;
        }
        // The call may schedule more invokes (the vector may move): nothing above is used after it.
        try {
            op->call(*target, ArgValue{});
        } catch (const std::exception& e) {
            Report(*target, op->name, e);
        }
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [](const Invocation& inv) { return inv.cancelled || !inv.target.alive(); }),
                   invokes_.end());
}

void Scheduler::AddRoutine(Component& owner, Routine routine) {
    routines_.push_back(RoutineEntry{Ref<Component>(&owner), std::move(routine)});
}

void Scheduler::StopRoutines(const Component& owner) {
    for (auto& r : routines_) {
        if (r.owner.handle() != owner.handle()) continue;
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
    for (size_t i = 0; i < count; ++i) {
        Component* owner = routines_[i].owner.TryGet();
        if (!owner || routines_[i].routine.done()) {
            routines_[i].routine.Reset();
            continue;
        }
        auto& promise = routines_[i].routine.promise();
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
                if (Component* o = routines_[i].owner.TryGet()) Report(*o, "routine", e);
            }
            routines_[i].routine.Reset();
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const RoutineEntry& r) { return r.routine.done() || !r.owner.alive(); }),
                    routines_.end());
}

void Scheduler::DestroyLater(Object& object, double due) { destroys_.push_back(PendingDestroy{object.handle(), due}); }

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
    routines_.clear();
    destroys_.clear();
}

}  // namespace vr
