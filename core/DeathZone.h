#pragma once
// A deadly volume (a trigger collider on the same object). On every entry, by the tag of the
// entering collider's object:
//   "Player"       a heavy hit of 90 x the stored "Difficulty" (`falseDeath`), or 100 and the
//                  scene "Death" (lethal zone)
//   "goal"         5000 to a Swat and then to an EnemyMob; zombies are not hurt
//   "goalAnother"  5000 to a DestructibleObject
// and, with `deleteBefore`, the zone removes itself 0.2 s after the entry. Entries within those
// 0.2 s still act.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class DeathZone : public Component {
    VR_COMPONENT(DeathZone)
public:
    bool falseDeath = true;    // true: the heavy hit that leaves the player alive; false: kills
    bool deleteBefore = true;  // true: removed 0.2 s after any collider enters

    void OnTriggerEnter(Collider& other) override;

private:
    float damageEnemy = 5000;  // to Swat, EnemyMob and destructible objects
};

}  // namespace vr
