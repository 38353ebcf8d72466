/*
 * Applies a scene's stereo choice: Start hands the described field to a free function that needs a
 * component just to reach its engine.
 */
#include "flow/VrMode.h"

#include "platform/scene/Engine.h"
#include "platform/view/HeadMountedView.h"

namespace vr {

void VrMode::Describe(TypeBuilder<VrMode>& t) {
    t.Field("VREnabled", &VrMode::VREnabled, "true: this scene is shown in stereo, one view per eye");
}

// VREnabled is read once, here, so changing it later switches nothing.
void VrMode::Start() { SwitchVrMode(*this, VREnabled); }

void SwitchVrMode(Component& component, bool enabled) {
    Engine& engine = component.engine();
    Viewer(engine).SetStereo(enabled);
    engine.log.Write(std::string("VR состояние: ") + (enabled ? "True" : "False"));
}

}  // namespace vr
