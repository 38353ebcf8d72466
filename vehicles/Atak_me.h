#pragma once
// An attacker (a trigger volume on the same object): fires copies of `roket_ATAK` from its own
// position and rotation while it is engaged.
//
// Waiting (Status 1, Shoot false) turns to Engaged (Status 0, Shoot true) on the first physics
// step in which the player's body ("Player") or the helicopter ("goal_I") stays in the volume.
// When either leaves, firing stops and `Timer` gets a new random delay of 1 to `SetTimer_rand`
// seconds (Waiting again; an object still inside engages it again on the next step). While
// engaged `Timer` runs down by the frame time; below 0 a rocket leaves and a new random delay
// follows. With the defaults the first rocket leaves 10 s after the first engagement, later ones
// and those after every re-engagement after 1 to 10 s. An empty `roket_ATAK` is logged once.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Collider;

class Atak_me : public Component {
    VR_COMPONENT(Atak_me)
public:
    Ref<GameObject> roket_ATAK;  // the rocket template launched
    bool Shoot = false;          // firing is on (engaged)
    float Timer = 10;            // seconds left before the next launch
    float SetTimer_rand = 10;    // upper bound of the random delay between launches, seconds (the lower is 1)
    int target_num = 0;          // not used
    int Status = 0;              // 1: waiting for a target; 0: engaged. 1 at start

    // Timer = a random delay of 1 to SetTimer_rand seconds (both included); returns it.
    float SetTimer_fuc();
    // A random delay of 1 to SetTimer_rand seconds, not stored.
    float Random_shoot_time();

    void Start() override;
    void Update() override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

}  // namespace vr
