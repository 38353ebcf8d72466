#include "platform/render/TextMesh.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void TextMesh::Describe(TypeBuilder<TextMesh>& t) {
    t.Enum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
                                      {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
                                      {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                                      {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
                                      {"LowerRight", TextAnchor::LowerRight}});
    t.Enum<TextAlignment>("TextAlignment", {{"Left", TextAlignment::Left}, {"Center", TextAlignment::Center},
                                            {"Right", TextAlignment::Right}});
    t.Field("text", &TextMesh::text);
    t.Field("color", &TextMesh::color);
    t.Field("characterSize", &TextMesh::characterSize);
    t.Field("lineSpacing", &TextMesh::lineSpacing);
    t.Field("anchor", &TextMesh::anchor);
    t.Field("alignment", &TextMesh::alignment);
    t.Field("font", &TextMesh::font);
}

void TextMesh::OnEnable() { JoinSystemList(this, &RenderSystem::texts); }
void TextMesh::OnDisable() { LeaveSystemList(this, &RenderSystem::texts); }

}  // namespace vr
