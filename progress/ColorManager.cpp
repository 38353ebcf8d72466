/*
 * Finds the image beside the component at start and paints it with colours from a list. The list
 * position requests and the toggle go through Show, the one place that checks the image and the
 * position and writes the colour.
 */
#include "progress/ColorManager.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiImage.h"

namespace vr {

void ColorManager::Describe(TypeBuilder<ColorManager>& t) {
    t.Field("colors", &ColorManager::colors, "the theme colours: 0 default, 1 the toggle's other, more for SetColor(int)");
    t.Field("colorStage", &ColorManager::colorStage, "internal: the toggle set colour 1 last (false: colour 0)");
    t.Op("SetColor", static_cast<void (ColorManager::*)(int)>(&ColorManager::SetColor));
    t.Op("SetColor", static_cast<void (ColorManager::*)(bool)>(&ColorManager::SetColor));
    t.Op("SetColorTrigger", &ColorManager::SetColorTrigger);
}

void ColorManager::Start() {
    // An overlay image wins when the object has both kinds; the sprite is only looked for without
    // one.
    Component* found = gameObject().GetComponent<UiImage>();
    if (!found) found = gameObject().GetComponent<SpriteRenderer>();
    image = found;
    if (colors.empty()) engine().log.Write("ColorManager. Задайте цвета.");
    if (!found) {
        engine().log.Write("ColorManager. Image не найден.");
        return;
    }
    Show(0);
}

bool ColorManager::Show(int position) {
    Component* target = image.TryGet();
    if (!target || position < 0 || position >= static_cast<int>(colors.size())) return false;
    const Color& color = colors[static_cast<size_t>(position)];
    // The reference holds a plain Component, so the concrete type is found again here.
    if (auto* picture = dynamic_cast<UiImage*>(target)) picture->color = color;
    else if (auto* sprite = dynamic_cast<SpriteRenderer*>(target)) sprite->color = color;
    return true;
}

void ColorManager::SetColor(int idColor) {
    const int count = static_cast<int>(colors.size());
    if (idColor >= count) idColor = count - 1;
    // An empty list gives -1 above and 0 here, which Show then refuses.
    if (idColor <= 0) idColor = 0;
    Show(idColor);
}

void ColorManager::SetColor(bool stage) { Show(stage ? 1 : 0); }

void ColorManager::SetColorTrigger() {
    // The state flips only when the colour was shown, so with a single colour the toggle stays at
    // 0 and keeps asking for 1.
    if (Show(colorStage ? 0 : 1)) colorStage = !colorStage;
}

}  // namespace vr
