#pragma once
// A soft dark patch on the ground under a figure or a vehicle: the cheap shadow of the game's
// look. Each frame that is drawn, a ray goes straight down from the object (past the object's own
// meshes and its children's) to the nearest drawn surface within `maxHeight`; the patch lies
// there, turned with the object's heading, and fades as the object rises above it. Nothing below
// within reach: no patch. Headless runs do no work for it.
//
// Put it on the part that moves with the body: the hips of a figure (so the patch follows a
// ragdoll that falls), the root of a vehicle.
//
//     {"type": "BlobShadow", "fields": {"size": [0.9, 0.7], "opacity": 0.5}}
//
// Cost when drawn: one ray against every mesh's box per shadow per frame, and one batched draw
// for all the scene's shadows per view.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class BlobShadow : public Component {
    VR_COMPONENT(BlobShadow)
public:
    Vec2 size{0.8f, 0.8f};   // metres across (x) and along the heading (y) at the ground
    float opacity = 0.5f;    // 0..1, darkness at the centre when the object stands on the ground
    float maxHeight = 12;    // metres: the farthest the ground may lie below; the patch fades out there

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vr
