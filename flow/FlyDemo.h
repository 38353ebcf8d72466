#pragma once
// A floating decoration: swings its object along its local z axis between -Height and +Height,
// local x and y held at 0, starting near +Height. The swing repeats every 2 pi x Speed seconds
// (Speed 2: about 12.57 s). Speed 0 holds it still at +Height.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class FlyDemo : public Component {
    VR_COMPONENT(FlyDemo)
public:
    float Speed = 1;       // time scale of the swing: one swing takes 2 pi x Speed seconds
    float Height = 1;      // amplitude of the swing, local units
    Ref<GameObject> t;     // its own object, taken at start
    float time = 0;        // seconds since the component started

    void Start() override;
    void Update() override;
};

}  // namespace vr
