#pragma once
// An air-defence launcher (a trigger volume on the same object). On every physics step in which
// the player's body (tag "Player") stays in the volume, the turning part
// `derectionRocketLauncher` faces the player, `fireTime` runs down by the step, and once it is
// below 0 a copy of `rocket` leaves from a launch point chosen at random among the first
// `rocketsNum` of `roketsStartPos` (its index kept in `idRocket`), and `fireTime` starts again at
// `reloadTime`. With the defaults the first rocket leaves after 1 s of the player's presence,
// then one every 30 s of presence; time outside the volume does not count, and each collider of
// the player's body in the volume counts on its own.
//
// At start `rocketsNum` is cut to the number of launch points. Without any launch point nothing
// is launched (said once in the log) and the countdown starts again; an empty `rocket` is logged
// once and the countdown goes on.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Collider;

class EnemyPvo : public Component {
    VR_COMPONENT(EnemyPvo)
public:
    Ref<GameObject> rocket;                    // the rocket template launched
    std::vector<Ref<GameObject>> roketsStartPos;  // launch points; a rocket takes one's position and rotation
    float fireTime = 1;                        // seconds of the player's presence left before the next launch
    float reloadTime = 30;                     // what fireTime starts again at after each launch
    int rocketsNum = 8;                        // how many of the launch points are used (the first ones)
    Ref<GameObject> derectionRocketLauncher;   // the turning part of the launcher
    int idRocket = 0;                          // index of the launch point used last

    void Start() override;
    void OnTriggerStay(Collider& other) override;
};

}  // namespace vr
