// The table of the engine's own component types (colliders, bodies, agents, renderers, sounds...).
// Every engine component is listed here, so none can be lost by the linker.

#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/render/PresentationSystem.h"
#include "platform/physics/PhysicsComponents.h"

namespace vr {

void RegisterPlatformComponents(Registry& registry) {
    (void)registry;
    RegisterPresentationComponents(registry);
    RegisterPhysicsComponents(registry);
}

// Per-scene systems every engine adds to the scenes it loads.
void RegisterPlatformSystems(Engine& engine) {
    RegisterPresentationSystems(engine);
    RegisterPhysicsSystems(engine);
}

}  // namespace vr
