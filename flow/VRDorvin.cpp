/*
 * Applies VREnabled once, at start, through SwitchVrMode; Update plays no part.
 */
#include "flow/VRDorvin.h"

#include "flow/VrMode.h"

namespace vr {

void VRDorvin::Describe(TypeBuilder<VRDorvin>& t) {
    t.Field("VREnabled", &VRDorvin::VREnabled, "true: this scene is shown in stereo, one view per eye");
}

void VRDorvin::Start() { SwitchVrMode(*this, VREnabled); }

}  // namespace vr
