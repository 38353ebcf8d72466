#include "platform/ui/UiImage.h"

#include "platform/scene/Scene.h"
#include "platform/ui/UiSystem.h"

namespace vr {

void UiImage::Describe(TypeBuilder<UiImage>& t) {
    t.Field("color", &UiImage::color);
    t.Field("sprite", &UiImage::sprite);
    t.Field("anchor", &UiImage::anchor);
    t.Field("position", &UiImage::position);
    t.Field("size", &UiImage::size);
}

void UiImage::OnEnable() { JoinSystemList(this, &UiSystem::uiImages); }
void UiImage::OnDisable() { LeaveSystemList(this, &UiSystem::uiImages); }

}  // namespace vr
