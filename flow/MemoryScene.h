#pragma once
// Remembers the scene it is in as the last scene played: when it starts it stores the scene's
// name under "LastScene", where the back buttons of "Win" and "Death" (VrButton.backScene)
// find it. Put one in every mission.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class MemoryScene : public Component {
    VR_COMPONENT(MemoryScene)
public:
    void Start() override;
};

}  // namespace vr
