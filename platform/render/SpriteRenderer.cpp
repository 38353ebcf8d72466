#include "platform/render/SpriteRenderer.h"

#include "platform/render/PresentationSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite);
    t.Field("color", &SpriteRenderer::color);
    t.Field("size", &SpriteRenderer::size);
    t.Field("billboard", &SpriteRenderer::billboard);
    t.Field("sortingOrder", &SpriteRenderer::sortingOrder);
}

void SpriteRenderer::OnEnable() { PresentationSystem::Join(this, &PresentationSystem::sprites); }
void SpriteRenderer::OnDisable() { PresentationSystem::Leave(this, &PresentationSystem::sprites); }

}  // namespace vr
