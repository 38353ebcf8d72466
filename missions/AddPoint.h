#pragma once
// A point award on a scene object with a trigger volume: every blast (an object tagged
// "Explotion") that enters awards `Point` points and one destruction on the display tagged "UI".
// Without such a display the awards have no effect.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class AddPoint : public Component {
    VR_COMPONENT(AddPoint)
public:
    int Point = 0;  // points awarded per blast

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    // The display found at start (the object tagged "UI"), or null.
    GameObject* display() const { return UI.TryGet(); }

private:
    Ref<GameObject> UI;
};

}  // namespace vr
