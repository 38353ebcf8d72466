#pragma once
// The per-scene side of presentation: the scene's live renderers, lights, cameras, effects,
// sounds, animators and overlay widgets (each adds itself when it becomes live and leaves when
// it stops), advanced after the Update hooks and drawn in the rendering phase.
//
// Headless runs (sim, tests) have no renderer and no audio device: animation, particles and
// sound timing run all the same, drawing and sound output are skipped.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/ui/Gui.h"
#include "platform/view/HeadMountedView.h"
#include "platform/scene/SceneSystem.h"

namespace vr {

class Animator;
class AudioSource;
class Camera;
class Engine;
class GameObject;
class Registry;
class GazeReticle;
class Light;
class MeshRenderer;
class ParticleSystem;
class PresentationSystem;
class Slider;
class SpriteRenderer;
class TextMesh;
class UiImage;
class UiText;

// Draws a scene (the GL renderer of `play` and `screenshot`).
class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws the scene's current camera view, overlay and last frame's labels.
    virtual void DrawFrame(Scene& scene, float dt) = 0;
};

// Plays the scene's sounds on a device (OpenAL).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Brings the device in line with the sources and point sounds of `system`.
    virtual void Sync(PresentationSystem& system) = 0;
    // Stops everything (the scene is ending).
    virtual void StopAll() = 0;
};

// What presentation keeps for the whole run (Engine::Keep): the viewer, the frame's labels, and
// the GL renderer and audio output when the game has them.
struct PresentationRuntime {
    HeadMountedView viewer;
    std::vector<Gui::LabelEntry> labels, lastLabels;
    Renderer* renderer = nullptr;   // null: nothing is drawn
    AudioOutput* audio = nullptr;   // null: sounds are timed but not heard
    bool drawEveryFrame = true;     // false: only when asked (screenshots, OffscreenView::Draw)
    // The gaze marker's depth costs a ray against every mesh each frame: it is measured only
    // while a renderer is attached, or when this is set (tests).
    bool measureGazeDepth = false;
};
PresentationRuntime& Presentation(Engine& engine);

class PresentationSystem : public SceneSystem {
public:
    explicit PresentationSystem(Scene& scene);
    ~PresentationSystem() override;

    template <typename T>
    static void Join(T* component, std::vector<T*> PresentationSystem::*list);
    template <typename T>
    static void Leave(T* component, std::vector<T*> PresentationSystem::*list);

    std::vector<MeshRenderer*> meshes;
    std::vector<SpriteRenderer*> sprites;
    std::vector<TextMesh*> texts;
    std::vector<Light*> lights;
    std::vector<Camera*> cameras;
    std::vector<ParticleSystem*> particles;
    std::vector<AudioSource*> sources;
    std::vector<Animator*> animators;
    std::vector<UiText*> uiTexts;
    std::vector<UiImage*> uiImages;
    std::vector<Slider*> sliders;
    std::vector<GazeReticle*> reticles;
    // Sounds placed in the world by AudioSource::PlayClipAtPoint.
    struct PointSound {
        AudioSource::Voice voice;
        Vec3 position;
        unsigned serial = 0;  // tells two sounds of one clip begun at one moment apart
    };
    std::vector<PointSound> pointSounds;

    void AfterUpdate(float dt) override;
    void Render() override;
    void OnSceneEnd() override;

    // The system of `scene`, or null (the template store has none).
    static PresentationSystem* Of(Scene& scene);

    // Distance along the ray from `origin` in `direction` (unit) to the nearest drawn mesh's box,
    // or -1 within `maxDistance` when none. Meshes carried by `ignore` or its children (the
    // overlay in front of a camera) are passed through.
    float RayToMeshes(const Vec3& origin, const Vec3& direction, float maxDistance, const GameObject* ignore) const;

private:
    float lastDt_ = 1.0f / 60.0f;
};

template <typename T>
void PresentationSystem::Join(T* component, std::vector<T*> PresentationSystem::*list) {
    if (auto* s = Of(component->scene())) {
        auto& v = s->*list;
        if (std::find(v.begin(), v.end(), component) == v.end()) v.push_back(component);
    }
}

template <typename T>
void PresentationSystem::Leave(T* component, std::vector<T*> PresentationSystem::*list) {
    if (auto* s = Of(component->scene())) {
        auto& v = s->*list;
        v.erase(std::remove(v.begin(), v.end(), component), v.end());
    }
}

// Adds the presentation system to every scene `engine` loads (called when an engine starts).
void RegisterPresentationSystems(Engine& engine);
// Registers the presentation component types.
void RegisterPresentationComponents(Registry& registry);

}  // namespace vr
