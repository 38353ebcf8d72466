// What an animator that culls its pose needs from the layers above animation: where the scene
// is seen from (the view and render layers know the cameras and the viewer's lenses) and how far
// the meshes of an animated object reach (the render layer knows meshes, the physics layer which
// colliders may be left behind). See Animator's cullingMode.

#include "platform/AnimatorCulling.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/view/Camera.h"
#include "platform/view/HeadMountedView.h"
#include "platform/view/ViewSystem.h"

namespace vr {

namespace {

// No phone held sideways in a viewer is wider than this: the mono picture of a camera is taken as
// this many times as wide as it is tall, whatever the window, so that what counts as seen is the
// same headless and on any screen.
constexpr float kWidestAspect = 2.4f;

float MaxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// Every live camera, each as wide as its mono picture on the widest screen and as either eye's
// picture through the viewer's lenses, from a point a little behind it that sees what both eyes
// see.
void GatherViews(Scene& scene, std::vector<AnimatorView>& out) {
    out.clear();
    ViewSystem* views = ViewSystem::Of(scene);
    if (!views || views->cameras.empty()) return;
    const ViewerProfile& viewer = Viewer(scene.engine()).profile();
    const float eyeTan = EyeTanHalfFov(viewer);
    for (const Camera* camera : views->cameras) {
        const GameObject& object = camera->gameObject();
        const float tanY = std::tan(0.5f * glm::radians(std::clamp(camera->fieldOfView, 1.0f, 170.0f)));
        AnimatorView v;
        v.tanX = std::max(tanY * kWidestAspect, eyeTan);
        v.tanY = std::max(tanY, eyeTan);
        // The eyes stand half the lens spacing to each side of the camera.
        const float back = 0.5f * std::abs(viewer.ipd) / v.tanX;
        v.toView = glm::inverse(object.rotation());
        v.apex = object.position() - object.rotation() * (kForward * back);
        v.far = std::max(camera->farClipPlane, 0.0f) + back;
        v.secX = std::sqrt(1 + v.tanX * v.tanX);
        v.secY = std::sqrt(1 + v.tanY * v.tanY);
        out.push_back(v);
    }
}

struct Walk {
    const Animator& animator;
    const GameObject* pivot;
    Vec3 pivotAt{0};
    float radius = 0;  // world metres
    bool cullable = true;
};

// Whether a collider on an animated part may wait for the pose: the physics keeps only the solid
// parts of kinematic bodies (a living enemy's ragdoll) waiting, and brings the pose up to date
// before it places them; anything else it would place where the part was left.
bool MayWait(const GameObject& object, const Collider& collider) {
    if (collider.isTrigger || collider.shape() == Collider::Shape::Mesh) return false;
    for (const GameObject* o = &object; o; o = o->parent())
        if (const Rigidbody* body = o->GetComponent<Rigidbody>()) return body->isKinematic;
    return false;
}

// Below the pivot, `reach` is how far `object`'s origin can stand from the pivot in any pose
// (its offsets only: turning a part never takes it further out) and `scale` the largest world
// scale of `object`'s own space; elsewhere (negative reach) the animation does not move it, and
// its meshes are measured where they stand. `animated`: a track moves it or a parent.
void Measure(Walk& walk, const GameObject& object, float reach, float scale, bool animated) {
    animated = animated || walk.animator.Animates(object);
    for (const auto& component : object.components()) {
        if (const auto* mesh = component->As<MeshRenderer>()) {
            Vec3 centre, half;
            mesh->LocalBounds(centre, half);
            const float extent = reach >= 0 ? reach + scale * (glm::length(centre) + glm::length(half))
                                            : glm::length(object.TransformPoint(centre) - walk.pivotAt) +
                                                  MaxAbs(object.lossyScale()) * glm::length(half);
            walk.radius = std::max(walk.radius, extent);
        } else if (animated && walk.cullable) {
            if (const auto* collider = component->As<Collider>())
                walk.cullable = MayWait(object, *collider);
            else if (const auto* body = component->As<Rigidbody>())
                walk.cullable = body->isKinematic;
        }
    }
    for (const GameObject* child : object.children()) {
        if (child == walk.pivot)
            Measure(walk, *child, 0, MaxAbs(child->lossyScale()), animated);
        else if (reach >= 0)
            Measure(walk, *child, reach + scale * glm::length(child->localPosition()), scale * MaxAbs(child->localScale()), animated);
        else
            Measure(walk, *child, -1, 0, animated);
    }
}

bool MeasureAnimated(const Animator& animator, float& radius) {
    const GameObject& object = animator.gameObject();
    const GameObject* pivot = animator.cullCentre();
    Walk walk{animator, pivot, pivot->position()};
    if (pivot == &object) Measure(walk, object, 0, MaxAbs(object.lossyScale()), false);
    else Measure(walk, object, -1, 0, false);
    const float scale = MaxAbs(object.lossyScale());
    radius = scale > 0 ? walk.radius / scale : walk.radius;
    return walk.cullable && scale > 0;
}

}  // namespace

void RegisterAnimatorCulling(Engine&) { AnimationSystem::SetCullingHooks({GatherViews, MeasureAnimated}); }

}  // namespace vr
