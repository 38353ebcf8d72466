#include "platform/ui/UiText.h"

#include "platform/scene/Scene.h"
#include "platform/ui/UiSystem.h"

namespace vr {

void UiText::Describe(TypeBuilder<UiText>& t) {
    // The anchor names are shared with TextMesh, which registers them first.
    if (!EnumSlot<TextAnchor>::info)
        t.Enum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
                                          {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
                                          {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                                          {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
                                          {"LowerRight", TextAnchor::LowerRight}});
    t.Field("text", &UiText::text);
    t.Field("color", &UiText::color);
    t.Field("fontSize", &UiText::fontSize);
    t.Field("alignment", &UiText::alignment);
    t.Field("anchor", &UiText::anchor);
    t.Field("position", &UiText::position);
    t.Field("size", &UiText::size);
    t.Field("font", &UiText::font);
}

void UiText::OnEnable() { JoinSystemList(this, &UiSystem::uiTexts); }
void UiText::OnDisable() { LeaveSystemList(this, &UiSystem::uiTexts); }

}  // namespace vr
