// Every game component type, in the order of the game's subsystems. A type missing here cannot
// appear in a scene file: the loader reports it as unknown.

#include "game/ComponentTable.h"

#include "core/DeathZone.h"
#include "core/DestructibleObject.h"
#include "core/HpMachine.h"
#include "core/PlayerController.h"
#include "core/Weapon.h"
#include "enemies/EnemyMob.h"
#include "enemies/SmartZombie.h"
#include "enemies/Swat.h"
#include "enemies/Zombie.h"
#include "platform/scene/Registry.h"

namespace vr {

void RegisterGameComponents(Registry& registry) {
    // Player and combat core
    registry.Add<PlayerController>();
    registry.Add<Weapon>();
    registry.Add<DestructibleObject>();
    registry.Add<HpMachine>();
    registry.Add<DeathZone>();
    // Ground enemies
    registry.Add<Zombie>();
    registry.Add<Swat>();
    registry.Add<SmartZombie>();
    registry.Add<EnemyMob>();
}

}  // namespace vr
