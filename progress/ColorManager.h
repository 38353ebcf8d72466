#pragma once
// The colour theme of a menu image: the image on its own object (an overlay UiImage, or a
// SpriteRenderer in the scene) takes the first colour of `colors` when the component starts, any
// colour of the list on request, and toggles between the first two. The colour is not stored and
// does not outlive the scene.
//
// Problems are logged when it starts: "ColorManager. Задайте цвета." for an empty list (the image
// keeps the content's colour) and "ColorManager. Image не найден." without an image (then every
// operation does nothing). A request for a position the list does not have does nothing.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class ColorManager : public Component {
    VR_COMPONENT(ColorManager)
public:
    // The UiImage or SpriteRenderer on its own object, taken at start (not a field of the files).
    Ref<Component> image;
    std::vector<Color> colors;   // 0: the default, 1: the toggle's other colour, more for SetColor(int)
    bool colorStage = false;     // which of the first two the toggle set last (false: 0, true: 1)

    // Shows colour `idColor`, limited to the list (beyond the end: the last; 0 or less: the first).
    void SetColor(int idColor);
    // Shows colour 1 for true, 0 for false; the toggle's state stays as it was.
    void SetColor(bool stage);
    // Toggles between colours 0 and 1 (from the start: 1 first).
    void SetColorTrigger();

    void Start() override;

private:
    // Gives the image colour `position`; false (nothing changed) without an image or that colour.
    bool Show(int position);
};

}  // namespace vr
