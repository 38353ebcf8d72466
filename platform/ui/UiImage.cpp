/*
 * Publishes the fields of an overlay picture by name and keeps the component on its scene's
 * UiSystem list between OnEnable and OnDisable; UiSystem::PaintOverlay walks that list, so an
 * image that has left it is not painted.
 */
#include "platform/ui/UiImage.h"

#include "platform/scene/Scene.h"
#include "platform/ui/UiSystem.h"

namespace vr {

void UiImage::Describe(TypeBuilder<UiImage>& t) {
    t.Field("color", &UiImage::color, "tints the picture (or fills the rectangle)");
    t.Field("sprite", &UiImage::sprite, "the picture; none: a plain rectangle");
    t.Field("anchor", &UiImage::anchor, "the point of the screen it is placed from, as fractions (0.5, 0.5 is the centre)");
    t.Field("position", &UiImage::position, "pixels from the anchor to its centre (y down)");
    t.Field("size", &UiImage::size, "pixels");
}

void UiImage::OnEnable() { JoinSystemList(this, &UiSystem::uiImages); }
void UiImage::OnDisable() { LeaveSystemList(this, &UiSystem::uiImages); }

}  // namespace vr
