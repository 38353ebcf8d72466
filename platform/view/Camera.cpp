#include "platform/view/Camera.h"

#include "platform/scene/Scene.h"
#include "platform/view/ViewSystem.h"

namespace vr {

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("depth", &Camera::depth);
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
    t.Field("backgroundColor", &Camera::backgroundColor);
}

Camera* Camera::Current(const Scene& scene) {
    // Walk the scene in its own order so that ties go to the first camera of the scene.
    Camera* best = nullptr;
    for (const auto& o : scene.objects()) {
        if (!o->activeInHierarchy() || o->destroying()) continue;
        for (const auto& c : o->components()) {
            auto* cam = dynamic_cast<Camera*>(c.get());
            if (!cam || !cam->IsLive()) continue;
            if (!best || cam->depth > best->depth) best = cam;
        }
    }
    return best;
}

void Camera::OnEnable() { JoinSystemList(this, &ViewSystem::cameras); }
void Camera::OnDisable() { LeaveSystemList(this, &ViewSystem::cameras); }

}  // namespace vr
