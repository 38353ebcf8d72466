/*
 * Counts Timer down each frame and destroys the owning object once the count is below zero.
 * SetTimer_fuc replaces the remaining count instead of adding to it, so with the defaults a call
 * at 300 shortens the wait to 100.
 */
#include "effects/goil_object_delete.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace vr {

void goil_object_delete::Describe(TypeBuilder<goil_object_delete>& t) {
    t.Field("Timer", &goil_object_delete::Timer, "frames left before the object is removed (it goes when this falls below 0)");
    t.Field("SetTimer", &goil_object_delete::SetTimer, "the frames SetTimer_fuc puts back into Timer");
    t.Op("SetTimer_fuc", &goil_object_delete::SetTimer_fuc);
}

void goil_object_delete::Update() {
    Timer -= FrameTicks(engine().time.deltaTime);
    if (Timer < 0) scene().Destroy(&gameObject());
}

int goil_object_delete::SetTimer_fuc() {
    Timer = SetTimer;
    return Timer;
}

}  // namespace vr
