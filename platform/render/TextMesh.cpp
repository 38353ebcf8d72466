/*
 * Describes the 3D text component, its two enums and its fields, and keeps it in the scene's
 * RenderSystem list while it is enabled. No text is laid out or drawn here.
 */
#include "platform/render/TextMesh.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void TextMesh::Describe(TypeBuilder<TextMesh>& t) {
    // The pairs are written out by hand, so a new TextAnchor value needs its own entry here.
    t.Enum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
                                      {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
                                      {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                                      {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
                                      {"LowerRight", TextAnchor::LowerRight}});
    t.Enum<TextAlignment>("TextAlignment", {{"Left", TextAlignment::Left}, {"Center", TextAlignment::Center},
                                            {"Right", TextAlignment::Right}});
    // The doubled backslash makes the description show the characters \n instead of breaking its
    // line.
    t.Field("text", &TextMesh::text, "the text shown in the scene (\\n breaks lines)");
    t.Field("color", &TextMesh::color, "the text colour");
    t.Field("characterSize", &TextMesh::characterSize, "metres per line");
    t.Field("lineSpacing", &TextMesh::lineSpacing, "multiplies the distance between lines");
    t.Field("anchor", &TextMesh::anchor, "the point of the text block that sits at the object's position");
    t.Field("alignment", &TextMesh::alignment, "how the lines line up with each other");
    t.Field("font", &TextMesh::font, "a TrueType font; none: DejaVu Sans");
}

// Joining and leaving must use the same list, or a disabled text would stay in `texts`.
void TextMesh::OnEnable() { JoinSystemList(this, &RenderSystem::texts); }
void TextMesh::OnDisable() { LeaveSystemList(this, &RenderSystem::texts); }

}  // namespace vr
