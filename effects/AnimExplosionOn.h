#pragma once
// Switches another object on when it starts (an explosion effect kept off in the content until
// its holder appears).

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class AnimExplosionOn : public Component {
    VR_COMPONENT(AnimExplosionOn)
public:
    Ref<GameObject> onObj;  // the object switched on

    void Start() override;
};

}  // namespace vr
