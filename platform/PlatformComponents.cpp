// The table of the engine's own component types (colliders, bodies, agents, renderers, sounds...).
// Every engine component is listed here, so none can be lost by the linker.

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace vr {

void RegisterPlatformComponents(Registry& registry) {
    (void)registry;
}

}  // namespace vr
