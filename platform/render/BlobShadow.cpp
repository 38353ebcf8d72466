/*
 * Describes the shadow's editable fields and ties its enabled state to the render system's list of
 * shadows; no drawing happens here.
 */
#include "platform/render/BlobShadow.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void BlobShadow::Describe(TypeBuilder<BlobShadow>& t) {
    t.Field("size", &BlobShadow::size, "the patch's extent on the ground, metres across and along the heading");
    t.Field("opacity", &BlobShadow::opacity, "darkness at the patch's centre on the ground, 0..1");
    t.Field("maxHeight", &BlobShadow::maxHeight, "metres: the farthest the ground may lie below; the patch fades out there");
}

void BlobShadow::OnEnable() { JoinSystemList(this, &RenderSystem::shadows); }
// Mirrors OnEnable: both must name the same list, or a disabled shadow would stay in it.
void BlobShadow::OnDisable() { LeaveSystemList(this, &RenderSystem::shadows); }

}  // namespace vr
