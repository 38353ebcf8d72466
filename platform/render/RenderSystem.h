#pragma once
// Rendering's per-scene side: the scene's live renderers, lights, 3D texts and particle effects
// (each joins when it becomes live and leaves when it stops). After the Update hooks particles
// advance; in the rendering phase the gaze markers take the depth of the nearest drawn mesh and,
// when the game has a renderer, the frame is drawn.
//
// Headless runs (sim, tests) have no renderer: particles run all the same, nothing is drawn.

#include <vector>

#include "platform/base/Math.h"
#include "platform/render/SceneLook.h"
#include "platform/scene/SceneSystem.h"

namespace vr {

class BlobShadow;
class OverlaySource;

class Engine;
class GameObject;
class Light;
class MeshRenderer;
class ParticleSystem;
class Registry;
class SpriteRenderer;
class TextMesh;

// Draws a scene (the GL renderer of `play` and `screenshot`).
class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws the scene's current camera view, overlay and last frame's labels.
    virtual void DrawFrame(Scene& scene, float dt) = 0;
};

// What rendering keeps for the whole run (Engine::Keep): the renderer when the game has one.
struct RenderRuntime {
    Renderer* renderer = nullptr;   // null: nothing is drawn
    bool drawEveryFrame = true;     // false: only when asked (screenshots, OffscreenView::Draw)
    // The gaze marker's depth costs a ray against every mesh each frame: it is measured only
    // while a renderer is attached, or when this is set (tests).
    bool measureGazeDepth = false;
    // Painted over the scene's own overlay in every view (the desktop's help and pause notes).
    OverlaySource* appOverlay = nullptr;
};
RenderRuntime& Rendering(Engine& engine);

class RenderSystem : public SceneSystem {
public:
    using SceneSystem::SceneSystem;

    SystemList<MeshRenderer> meshes;
    SystemList<SpriteRenderer> sprites;
    SystemList<TextMesh> texts;
    SystemList<Light> lights;
    SystemList<ParticleSystem> particles;
    SystemList<BlobShadow> shadows;
    // The scene's sky, fog and ambient light, read from its settings when it is ready.
    SceneLook look;

    void OnSceneReady() override;

    void AfterUpdate(float dt) override;
    void Render() override;

    // The system of `scene`, or null (the template store has none).
    static RenderSystem* Of(Scene& scene);

    // Distance along the ray from `origin` in `direction` (unit) to the nearest drawn mesh's box,
    // or -1 within `maxDistance` when none. Meshes carried by `ignore` or its children (the
    // overlay in front of a camera) are passed through.
    float RayToMeshes(const Vec3& origin, const Vec3& direction, float maxDistance, const GameObject* ignore) const;

    // Where `shadow` lies now: the point on the nearest drawn surface straight below its object
    // and how dark it is there (its opacity, fading with the height above the surface). False
    // when no surface lies within its reach.
    bool ShadowSpot(const BlobShadow& shadow, Vec3& ground, float& opacity) const;

private:
    float lastDt_ = 1.0f / 60.0f;
};

// MeshRenderer, Light, SpriteRenderer, ParticleSystem, TextMesh, BlobShadow.
void RegisterRenderComponents(Registry& registry);
// A RenderSystem for every scene `engine` loads.
void RegisterRenderSystems(Engine& engine);

}  // namespace vr
