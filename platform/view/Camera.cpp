/*
 * Picks the camera that draws a scene and publishes the camera's settings by name. Current keeps
 * no state: it searches the scene again on each call, so a change of depth or a camera switched on
 * or off counts at the next call. It does not use the ViewSystem list that OnEnable and OnDisable
 * maintain.
 */
#include "platform/view/Camera.h"

#include "platform/scene/Scene.h"
#include "platform/view/ViewSystem.h"

namespace vr {

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("depth", &Camera::depth, "priority: the highest enabled camera draws (a tie goes to the first)");
    t.Field("fieldOfView", &Camera::fieldOfView, "vertical degrees of the mono view (the viewer sets the stereo one)");
    t.Field("nearClipPlane", &Camera::nearClipPlane, "metres: nothing nearer is drawn");
    t.Field("farClipPlane", &Camera::farClipPlane, "metres: nothing farther is drawn");
    t.Field("backgroundColor", &Camera::backgroundColor, "the colour where nothing is drawn");
}

Camera* Camera::Current(const Scene& scene) {
    // Walk the scene in its own order so that ties go to the first camera of the scene.
    Camera* best = nullptr;
    for (const auto& o : scene.objects()) {
        if (!o->activeInHierarchy() || o->destroying()) continue;
        for (const auto& c : o->components()) {
            auto* cam = dynamic_cast<Camera*>(c.get());
            if (!cam || !cam->IsLive()) continue;
            // The strict comparison keeps the earlier camera on a tie: depths 0, 5, 5 give the
            // second one.
            if (!best || cam->depth > best->depth) best = cam;
        }
    }
    return best;
}

void Camera::OnEnable() { JoinSystemList(this, &ViewSystem::cameras); }
void Camera::OnDisable() { LeaveSystemList(this, &ViewSystem::cameras); }

}  // namespace vr
