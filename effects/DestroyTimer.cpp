/*
 * Hands the whole delay to the scene once, so changing `time` after the start has no effect.
 */
#include "effects/DestroyTimer.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

void DestroyTimer::Describe(TypeBuilder<DestroyTimer>& t) {
    t.Field("time", &DestroyTimer::time, "seconds from the component's start to the removal of its object");
}

void DestroyTimer::Start() { scene().Destroy(&gameObject(), time); }

}  // namespace vr
