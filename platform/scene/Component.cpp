/*
 * Connects a component to its object, scene and engine. Scheduling calls are passed to the scene's
 * scheduler with this component as their owner and the engine's time as the start. object_ is used
 * without a check, so these calls need a component already attached to an object.
 */
#include "platform/scene/Component.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

Component::~Component() = default;

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

std::string Component::Describe() const { return type_->name + " on '" + object_->Path() + "'"; }

int8_t Component::KnownCast(size_t kind) const {
    const auto& casts = type_->casts;
    return kind < casts.size() ? casts[kind] : int8_t{-1};
}

void Component::LearnCast(size_t kind, bool isT) const {
    auto& casts = type_->casts;
    // New slots start at -1, "not asked yet": learning kind 5 in a table of 2 leaves 2, 3 and 4
    // open.
    if (kind >= casts.size()) casts.resize(kind + 1, -1);
    casts[kind] = isT ? 1 : 0;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before the object is awake only the flag is kept.
    if (object_->awake_) object_->scene().ApplyLiveness(*object_);
}

void Component::Invoke(std::string_view op, float delay) {
    scene().scheduler().Invoke(*this, op, engine().time.time, delay);
}

void Component::InvokeRepeating(std::string_view op, float first, float period) {
    // A period that is zero, negative or NaN is passed on as 0.
    scene().scheduler().Invoke(*this, op, engine().time.time, first, period > 0 ? period : 0);
}

void Component::CancelInvoke() { scene().scheduler().Cancel(*this); }
void Component::CancelInvoke(std::string_view op) { scene().scheduler().Cancel(*this, op); }
bool Component::IsInvoking(std::string_view op) const { return scene().scheduler().IsInvoking(*this, op); }

void Component::StartRoutine(Routine routine) {
    if (routine.done()) return;
    SetRoutineClock(engine().time.time);
    // Run to the first wait now, as the caller expects its first steps to have happened.
    routine.handle().resume();
    // Looked at before done(): a routine that threw has also ended, and its error would go
    // unreported.
    if (routine.promise().error) {
        try {
            std::rethrow_exception(routine.promise().error);
        } catch (const std::exception& e) {
            LogHookError(engine(), *this, "routine", e);
        }
        return;
    }
    if (routine.done()) return;
    scene().scheduler().AddRoutine(*this, std::move(routine));
}

void Component::StopAllRoutines() { scene().scheduler().StopRoutines(*this); }

}  // namespace vr
