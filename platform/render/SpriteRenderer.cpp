#include "platform/render/SpriteRenderer.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite);
    t.Field("color", &SpriteRenderer::color);
    t.Field("size", &SpriteRenderer::size);
    t.Field("billboard", &SpriteRenderer::billboard);
    t.Field("sortingOrder", &SpriteRenderer::sortingOrder);
}

void SpriteRenderer::OnEnable() { JoinSystemList(this, &RenderSystem::sprites); }
void SpriteRenderer::OnDisable() { LeaveSystemList(this, &RenderSystem::sprites); }

}  // namespace vr
