#pragma once
// A camera. Several may be in a scene: the one that draws is the enabled camera (on an active
// object) with the highest `depth`; on a tie, the first in the scene's order. The head camera is
// the object tagged "MainCamera" (turned by HeadTracker); an end-of-mission camera switched on
// with a higher depth takes over the view, and switching it off gives the view back.
//
// In stereo mode the drawing camera is split into two eyes, half the interpupillary distance to
// each side along its right axis, each with the viewer's lens field of view (HeadMountedView.h).

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Scene;

class Camera : public Component {
    VR_COMPONENT(Camera)
public:
    int depth = 0;                  // priority: the highest enabled camera draws
    float fieldOfView = 60;         // degrees, vertical, mono view only
    float nearClipPlane = 0.05f;    // metres
    float farClipPlane = 500;       // metres
    Color backgroundColor{0.12f, 0.14f, 0.18f, 1};

    // The camera that draws `scene` now, or null when no camera is live. Costs one pass over
    // the scene's live cameras.
    static Camera* Current(const Scene& scene);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vr
