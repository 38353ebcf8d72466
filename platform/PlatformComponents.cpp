// The engine layer put together: every subsystem's component types and per-scene systems, in
// the order the systems run at each moment of the frame. This is the one file that knows every
// subsystem; an Engine made without a list gets all of them. Listing each type explicitly means
// none can be lost by the linker.
//
// Order matters: animation moves objects before particles emit from them and sounds are placed;
// the ui makes the frame's labels current before the render system draws; navigation reads the
// colliders that physics mirrors.

#include "platform/AnimatorCulling.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/navigation/NavigationComponents.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/ViewSystem.h"

namespace vr {

namespace {
const EngineModule kPlatformModules[] = {
    {RegisterViewComponents, RegisterViewSystems},
    {RegisterAnimationComponents, RegisterAnimationSystems},
    {nullptr, RegisterAnimatorCulling},
    {RegisterRenderComponents, nullptr},
    {RegisterUiComponents, RegisterUiSystems},
    {nullptr, RegisterRenderSystems},
    {RegisterAudioComponents, RegisterAudioSystems},
    {RegisterPhysicsComponents, RegisterPhysicsSystems},
    {RegisterNavigationComponents, RegisterNavigationSystems},
};
}  // namespace

Engine::Engine(EngineOptions options) : Engine(std::move(options), kPlatformModules) {}

}  // namespace vr
