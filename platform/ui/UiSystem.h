#pragma once
// The screen overlay's per-scene side: the scene's live overlay widgets (each joins when it
// becomes live and leaves when it stops). In the rendering phase the frame's immediate labels
// become the ones drawn; the renderer then asks this system to paint images, sliders, texts and
// labels, in that order, over each view.

#include <vector>

#include "platform/render/Overlay.h"
#include "platform/scene/SceneSystem.h"

namespace vr {

class Engine;
class Registry;
class Slider;
class UiImage;
class UiText;

class UiSystem : public SceneSystem, public OverlaySource {
public:
    using SceneSystem::SceneSystem;

    SystemList<UiText> uiTexts;
    SystemList<UiImage> uiImages;
    SystemList<Slider> sliders;

    void Render() override;
    void PaintOverlay(OverlayPainter& painter, int screenWidth, int screenHeight) override;

    // The system of `scene`, or null (the template store has none).
    static UiSystem* Of(Scene& scene);
};

// UiText, UiImage, Slider, CanvasGroup, UiButton.
void RegisterUiComponents(Registry& registry);
// A UiSystem for every scene `engine` loads (before the render system, whose drawing follows it).
void RegisterUiSystems(Engine& engine);

}  // namespace vr
