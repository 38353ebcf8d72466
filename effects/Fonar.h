#pragma once
// A lantern marker in the content: no fields and no behaviour.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Fonar : public Component {
    VR_COMPONENT(Fonar)
};

}  // namespace vr
