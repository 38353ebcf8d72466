#pragma once
// An object that a blast (Explotion) wrecks: Dead turns it 90 degrees about its own x axis,
// puts a copy of its wreck template `destroyed` there, removes the object and awards the player
// 1000 points on the display tagged "UI" (found at start). Dead has no guard of its own: every
// call makes a wreck and awards 1000 (a blast reaches an object once, as it is gone at once).
//
// An empty `destroyed` makes no wreck (logged once); without a display the award has no effect.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class CanBeDestroyed : public Component {
    VR_COMPONENT(CanBeDestroyed)
public:
    Ref<GameObject> destroyed;  // the wreck template that replaces the object
    bool Idestroyed = false;    // set when the object is wrecked; nothing reads it
    Ref<GameObject> UI;         // set at start to the object tagged "UI"
    int Point = 0;              // set to 100 at start; nothing reads it (the award is 1000)

    // Points a wreck awards.
    static constexpr int kAward = 1000;

    void Start() override;
    // Wrecks the object: the wreck, the object gone at the end of the frame, 1000 points.
    void Dead();
};

}  // namespace vr
