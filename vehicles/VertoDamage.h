#pragma once
// The helicopter's hull (a trigger volume on the same object): on every physics step in which an
// air-defence rocket (tag "PvoRoket") stays in the volume, the display on `playerHp` takes one hit
// (HP_fall) and the rocket explodes (EnemyRoket.ExplotionRoket), which removes it: each rocket
// costs one hit. Without a display the rocket still explodes. A "PvoRoket" object without an
// EnemyRoket is not a rocket here: said once in the log, no hit.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Collider;

class VertoDamage : public Component {
    VR_COMPONENT(VertoDamage)
public:
    Ref<GameObject> playerHp;  // the object tagged "UI", found at start

    void Start() override;
    void OnTriggerStay(Collider& other) override;
};

}  // namespace vr
