#pragma once
// An enemy air-defence rocket (its object tagged "PvoRoket"): flies straight ahead at `Speed`;
// 1 s after it starts ("SetDerection", scheduled by name) it turns once to face the head-up
// display (the object tagged "UI", which rides with the player) and flies on that way. It has no
// contacts of its own: the bazooka's sight and the helicopter's hull call ExplotionRoket, which
// leaves a copy of `explotion` at the rocket and removes it. A rocket nothing meets goes 10 s
// after it starts, without a blast. Without a display it keeps its course.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class EnemyRoket : public Component {
    VR_COMPONENT(EnemyRoket)
public:
    float Speed = 10;           // metres per second along its forward axis
    float rayDistance = 2;      // not used
    Ref<GameObject> explotion;  // the blast template made when it is shot down or hits
    Ref<GameObject> playerHp;   // the object tagged "UI", found at start

    // Turns the rocket's forward axis toward the display's position.
    void SetDerection();
    // The blast at the rocket, and the rocket's object goes at once. A rocket already going
    // (shot down and hitting the hull in the same step) makes nothing more.
    void ExplotionRoket();

    void Start() override;
    void Update() override;
};

}  // namespace vr
