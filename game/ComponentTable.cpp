// Every game component type, in the order of the game's subsystems. A type missing here cannot
// appear in a scene file: the loader reports it as unknown.

#include "game/ComponentTable.h"

#include "platform/Registry.h"

namespace vr {

void RegisterGameComponents(Registry& registry) {
    (void)registry;
}

}  // namespace vr
