#include "vehicles/RocketFlight.h"

#include "missions/HeadUpDisplay.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

HeadUpDisplay* DisplayOn(const Ref<GameObject>& display) {
    const GameObject* object = display.TryGet();
    return object ? &RequireComponent<HeadUpDisplay>(*object) : nullptr;
}

}  // namespace vr
