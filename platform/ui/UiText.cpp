/*
 * Publishes a label's fields by name and ties its place on the UiSystem list to OnEnable and
 * OnDisable. No layout or drawing happens here: PaintOverlay asks for the rectangle and passes the
 * text, font and colour on while the label is listed.
 */
#include "platform/ui/UiText.h"

#include "platform/scene/Scene.h"
#include "platform/ui/UiSystem.h"

namespace vr {

// The guard around the enum makes the order of registration harmless: whichever type is described
// first fills the shared slot, and later ones leave it alone.
void UiText::Describe(TypeBuilder<UiText>& t) {
    // The anchor names are shared with TextMesh, which registers them first.
    if (!EnumSlot<TextAnchor>::info)
        t.Enum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
                                          {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
                                          {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                                          {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
                                          {"LowerRight", TextAnchor::LowerRight}});
    t.Field("text", &UiText::text, "the text on the screen overlay (\\n breaks lines)");
    t.Field("color", &UiText::color, "the text colour");
    t.Field("fontSize", &UiText::fontSize, "pixels per line");
    t.Field("alignment", &UiText::alignment, "where the text sits in its rectangle");
    t.Field("anchor", &UiText::anchor, "the point of the screen it is placed from, as fractions (0.5, 0.5 is the centre)");
    // With the default anchor, position and size, a 1280 x 720 screen centres the rectangle at
    // (640, 360), so it spans 440 to 840 across and 330 to 390 down.
    t.Field("position", &UiText::position, "pixels from the anchor to its centre (y down)");
    t.Field("size", &UiText::size, "pixels of its rectangle (the text is clipped to it)");
    t.Field("font", &UiText::font, "a TrueType font; none: DejaVu Sans");
}

void UiText::OnEnable() { JoinSystemList(this, &UiSystem::uiTexts); }
void UiText::OnDisable() { LeaveSystemList(this, &UiSystem::uiTexts); }

}  // namespace vr
