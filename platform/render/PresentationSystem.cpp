/*
 * Runs a scene's presentation work in two phases. After Update, animators advance, then particles,
 * then the audio output syncs and finished sounds are dropped. In the rendering phase each gaze
 * reticle gets a hit distance from a ray against the mesh boxes, the label lists change places and
 * the renderer, if set, draws. The step length saved in the first phase is handed on in the
 * second, so AfterUpdate has to come before Render in a frame.
 */
#include "platform/render/PresentationSystem.h"

#include <cmath>
#include <limits>

#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/view/Camera.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/scene/Engine.h"
#include "platform/view/GazeReticle.h"
#include "platform/view/HeadTracker.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Slider.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace vr {

PresentationRuntime& Presentation(Engine& engine) { return engine.Keep<PresentationRuntime>(); }

PresentationSystem::PresentationSystem(Scene& scene) : SceneSystem(scene) {}
PresentationSystem::~PresentationSystem() = default;

PresentationSystem* PresentationSystem::Of(Scene& scene) { return scene.GetSystem<PresentationSystem>(); }

void PresentationSystem::AfterUpdate(float dt) {
    lastDt_ = dt;
    // Index loops throughout: nothing here adds or removes components, but stay safe if a
    // pose change ever does.
    for (size_t i = 0; i < animators.size(); ++i) animators[i]->Advance(dt);
    for (size_t i = 0; i < particles.size(); ++i) particles[i]->Simulate(dt);
    // Playing or not is computed from the clock whenever asked; this only drops what has ended.
    Engine& engine = scene().engine();
    const double now = engine.time.time;
    // The output syncs before finished sounds are removed, so it still finds a sound in the lists
    // on the frame in which that sound ends.
    if (AudioOutput* out = Presentation(engine).audio) out->Sync(*this);
    for (size_t i = 0; i < sources.size(); ++i) sources[i]->Expire(now);
    // The clip is tested first so that length() is not reached without one. A 2 second clip
    // started at 10 is dropped once the clock reads 12.
    std::erase_if(pointSounds, [now](const PointSound& s) {
        return !s.voice.clip || now - s.voice.start >= s.voice.clip->length();
    });
}

float PresentationSystem::RayToMeshes(const Vec3& origin, const Vec3& dir, float maxDistance, const GameObject* ignore) const {
    float best = std::numeric_limits<float>::infinity();
    for (const MeshRenderer* m : meshes) {
        const GameObject& o = m->gameObject();
        if (ignore && (&o == ignore || o.IsChildOf(ignore))) continue;
        // Slab test in the mesh's own space (scale included).
        const Mat4 toLocal = glm::inverse(o.localToWorld());
        const Vec3 lo = Vec3(toLocal * Vec4(origin, 1));
        const Vec3 ld = Vec3(toLocal * Vec4(dir, 0));
        Vec3 centre, half;
        m->LocalBounds(centre, half);
        // Starting at 0 rejects boxes wholly behind the origin, and makes a ray that starts inside
        // a box report distance 0.
        float tMin = 0, tMax = std::numeric_limits<float>::infinity();
        bool miss = false;
        for (int a = 0; a < 3 && !miss; ++a) {
            const float lo0 = centre[a] - half[a], hi0 = centre[a] + half[a];
            // A ray parallel to this pair of faces never crosses them, so it misses only if it
            // starts outside them; dividing by such a tiny component would be meaningless.
            if (std::abs(ld[a]) < 1e-12f) {
                miss = lo[a] < lo0 || lo[a] > hi0;
                continue;
            }
            float t0 = (lo0 - lo[a]) / ld[a], t1 = (hi0 - lo[a]) / ld[a];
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

void PresentationSystem::Render() {
    Engine& engine = scene().engine();
    PresentationRuntime& rt = Presentation(engine);
    const bool measure = rt.renderer || rt.measureGazeDepth;
    for (GazeReticle* r : reticles) {
        const GameObject& head = r->gameObject();
        // Passing the head as `ignore` keeps meshes it carries from being hit. Without measuring,
        // the reticle gets the same -1 as for a miss, and its EndFrame still runs.
        const float hit = measure ? RayToMeshes(head.position(), head.forward(), r->maxDistance, &head) : -1;
        r->EndFrame(hit, lastDt_);
    }
    // Labels gathered since the last Render move to `lastLabels` before drawing, and the older set
    // is cleared for reuse. This happens without a renderer too, so labels do not pile up in
    // headless runs.
    rt.lastLabels.swap(rt.labels);
    rt.labels.clear();
    if (rt.renderer && rt.drawEveryFrame) rt.renderer->DrawFrame(scene(), lastDt_);
}

void PresentationSystem::OnSceneEnd() {
    if (AudioOutput* out = Presentation(scene().engine()).audio) out->StopAll();
    pointSounds.clear();
}

void RegisterPresentationSystems(Engine& engine) {
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<PresentationSystem>(scene); });
}

void RegisterPresentationComponents(Registry& registry) {
    registry.Add<Camera>();
    registry.Add<MeshRenderer>();
    registry.Add<Light>();
    registry.Add<SpriteRenderer>();
    registry.Add<ParticleSystem>();
    registry.Add<TextMesh>();
    registry.Add<UiText>();
    registry.Add<UiImage>();
    registry.Add<Slider>();
    registry.Add<CanvasGroup>();
    registry.Add<AudioSource>();
    registry.Add<Animator>();
    registry.Add<GazeReticle>();
    registry.Add<HeadTracker>();
}

}  // namespace vr
