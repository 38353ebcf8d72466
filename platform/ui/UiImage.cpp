#include "platform/ui/UiImage.h"

#include "platform/render/PresentationSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void UiImage::Describe(TypeBuilder<UiImage>& t) {
    t.Field("color", &UiImage::color);
    t.Field("sprite", &UiImage::sprite);
    t.Field("anchor", &UiImage::anchor);
    t.Field("position", &UiImage::position);
    t.Field("size", &UiImage::size);
}

void UiImage::OnEnable() { PresentationSystem::Join(this, &PresentationSystem::uiImages); }
void UiImage::OnDisable() { PresentationSystem::Leave(this, &PresentationSystem::uiImages); }

}  // namespace vr
