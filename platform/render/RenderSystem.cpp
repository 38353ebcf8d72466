/*
 * Advances particles after Update, then in the rendering phase feeds the gaze reticles their depth
 * and has the renderer draw. One ray test against mesh bounding boxes serves both the reticles and
 * the blob shadows. The reticles belong to the scene's ViewSystem, while the meshes they are
 * tested against are listed here. Render passes on the step length that AfterUpdate stored.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/BlobShadow.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/view/GazeReticle.h"
#include "platform/view/ViewSystem.h"

namespace vr {

RenderRuntime& Rendering(Engine& engine) { return engine.Keep<RenderRuntime>(); }

RenderSystem* RenderSystem::Of(Scene& scene) { return scene.GetSystem<RenderSystem>(); }

// `look` is a copy, so later changes to the scene's settings do not show until this runs again.
void RenderSystem::OnSceneReady() { look = SceneLook::Read(scene()); }

bool RenderSystem::ShadowSpot(const BlobShadow& shadow, Vec3& ground, float& opacity) const {
    const GameObject& o = shadow.gameObject();
    const float reach = std::max(0.0f, shadow.maxHeight);
    // From a little above the object, so that a figure standing on the ground finds that ground.
    constexpr float kLift = 0.25f;
    const Vec3 from = o.position() + Vec3(0, kLift, 0);
    // The ray is lengthened by the lift so that the reach still counts from the object's position.
    // The object is ignored, or its own mesh could catch the shadow.
    const float d = RayToMeshes(from, Vec3(0, -1, 0), reach + kLift, &o);
    if (d < 0) return false;
    ground = from - Vec3(0, d, 0);
    // A surface up to 0.25 above the object's position counts as height 0 and gets the full
    // opacity.
    const float height = std::max(0.0f, d - kLift);
    // With opacity 0.5, maxHeight 2 and ground 1 m below, d is 1.25, height is 1 and the result is
    // 0.25. A reach of 0 skips the division.
    opacity = std::clamp(shadow.opacity, 0.0f, 1.0f) * (reach > 0 ? 1 - height / reach : 1);
    // Too faint a shadow also returns false, although `ground` and `opacity` have been written by
    // then.
    return opacity > 0.004f;
}

void RenderSystem::AfterUpdate(float dt) {
    lastDt_ = dt;
    for (size_t i = 0; i < particles.size(); ++i) particles[i]->Simulate(dt);
}

float RenderSystem::RayToMeshes(const Vec3& origin, const Vec3& dir, float maxDistance, const GameObject* ignore) const {
    float best = std::numeric_limits<float>::infinity();
    for (const MeshRenderer* m : meshes) {
        const GameObject& o = m->gameObject();
        if (ignore && (&o == ignore || o.IsChildOf(ignore))) continue;
        // Slab test in the mesh's own space (scale included).
        const Mat4 toLocal = glm::inverse(o.localToWorld());
        const Vec3 lo = Vec3(toLocal * Vec4(origin, 1));
        // For a mesh scaled by 2 a unit direction becomes 0.5 long here. From 5 m away, a local
        // box of -0.5 to 0.5 is entered at (-0.5 + 2.5) / 0.5 = 4, the distance in world metres.
        const Vec3 ld = Vec3(toLocal * Vec4(dir, 0));
        Vec3 centre, half;
        m->LocalBounds(centre, half);
        float tMin = 0, tMax = std::numeric_limits<float>::infinity();
        bool miss = false;
        for (int a = 0; a < 3 && !miss; ++a) {
            const float lo0 = centre[a] - half[a], hi0 = centre[a] + half[a];
            if (std::abs(ld[a]) < 1e-12f) {
                miss = lo[a] < lo0 || lo[a] > hi0;
                continue;
            }
            float t0 = (lo0 - lo[a]) / ld[a], t1 = (hi0 - lo[a]) / ld[a];
            // A ray running towards lower coordinates meets the high face first: from 5 with
            // direction -1, a box from -1 to 1 gives 6 and 4, swapped to 4 and 6.
            if (t0 > t1) std::swap(t0, t1);
            tMin = std::max(tMin, t0);
            tMax = std::min(tMax, t1);
            miss = tMin > tMax;
        }
        if (miss) continue;
        // Parameters are in world units along `dir` because `dir` was transformed, not renormalised.
        if (tMin < best) best = tMin;
    }
    return best <= maxDistance ? best : -1;
}

void RenderSystem::Render() {
    RenderRuntime& rt = Rendering(scene().engine());
    // A scene without a ViewSystem has no reticles to update but is still drawn.
    if (ViewSystem* view = ViewSystem::Of(scene())) {
        const bool measure = rt.renderer || rt.measureGazeDepth;
        for (GazeReticle* r : view->reticles) {
            const GameObject& head = r->gameObject();
            const float hit = measure ? RayToMeshes(head.position(), head.forward(), r->maxDistance, &head) : -1;
            r->EndFrame(hit, lastDt_);
        }
    }
    if (rt.renderer && rt.drawEveryFrame) rt.renderer->DrawFrame(scene(), lastDt_);
}

void RegisterRenderComponents(Registry& registry) {
    registry.Add<MeshRenderer>();
    registry.Add<Light>();
    registry.Add<SpriteRenderer>();
    registry.Add<ParticleSystem>();
    registry.Add<TextMesh>();
    registry.Add<BlobShadow>();
    // These are the keys that SceneLook::Read looks up under "render".
    registry.AddSceneSetting("render", {"sky", "fog", "ambient"});
}

void RegisterRenderSystems(Engine& engine) {
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<RenderSystem>(scene); });
}

}  // namespace vr
