#pragma once
// Scenery that breaks: a fixed health of 99, so any single hit of 99 or more breaks it. At 0 it
// leaves copies of its effect templates at its place and is destroyed at the end of the frame.
//
// Hit by the gun (100), death zones (5000) and blasts (1000). As a gun target its object carries
// the tag "goalAnother" and its collider lies on layer 11.

#include <vector>

#include "core/Hp.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class DestructibleObject : public Component {
    VR_COMPONENT(DestructibleObject)
public:
    // Templates copied at the object's position and rotation when it breaks, in this order.
    std::vector<Ref<GameObject>> effects;

    // Takes a hit of `dam`; at 0 health the effects are copied and the object destroyed.
    void Damage(float dam);

    const Hp& health() const { return hp; }

private:
    Hp hp{99.0f};
};

}  // namespace vr
