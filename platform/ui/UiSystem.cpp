/*
 * Turns the scene's lists of overlay widgets into painter calls. The widgets put themselves on the
 * lists and take themselves off; PaintOverlay reads their fields afresh on each call, so a changed
 * colour or position shows without any notification. The two Register functions hook the component
 * types and the per-scene system into the engine.
 */
#include "platform/ui/UiSystem.h"

#include "platform/render/TextMesh.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace vr {

UiSystem* UiSystem::Of(Scene& scene) { return scene.GetSystem<UiSystem>(); }

void UiSystem::Render() { Gui::EndFrameLabels(scene().engine()); }

void UiSystem::PaintOverlay(OverlayPainter& painter, int sw, int sh) {
    // Scales the alpha alone: a colour with alpha 0.8 under a canvas alpha of 0.5 is painted at
    // 0.4, and the widget's own field is untouched.
    auto faded = [](Color c, const GameObject& o) {
        c.a *= CanvasAlpha(o);
        return c;
    };
    for (UiImage* img : uiImages)
        painter.Image(img->ScreenRect(sw, sh), faded(img->color, img->gameObject()), img->sprite.get());
    for (Slider* s : sliders) {
        const Rect r = s->ScreenRect(sw, sh);
        painter.FillRect(r, faded(s->backgroundColor, s->gameObject()));
        // At a normalized value of 0.25 a bar 200 pixels wide is filled for 50 pixels from its
        // left edge.
        painter.FillRect({r.x, r.y, r.width * s->normalizedValue(), r.height}, faded(s->fillColor, s->gameObject()));
    }
    for (UiText* t : uiTexts)
        painter.Text(t->font.get(), t->text, t->ScreenRect(sw, sh), t->fontSize, t->alignment,
                     faded(t->color, t->gameObject()));
    for (const auto& l : Gui::LastFrameLabels(scene().engine()))
        painter.Text(nullptr, l.text, l.rect, l.fontSize, TextAnchor::UpperLeft, l.color);
}

void RegisterUiComponents(Registry& registry) {
    registry.Add<UiText>();
    registry.Add<UiImage>();
    registry.Add<Slider>();
    registry.Add<CanvasGroup>();
    registry.Add<UiButton>();
}

void RegisterUiSystems(Engine& engine) {
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<UiSystem>(scene); });
}

}  // namespace vr
