/*
 * Describes the sprite component's fields under their names, and keeps the component in the
 * scene's RenderSystem list while it is enabled.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite, "the picture; none: a plain rectangle of `color`");
    t.Field("color", &SpriteRenderer::color, "tints the picture");
    t.Field("size", &SpriteRenderer::size, "metres");
    t.Field("billboard", &SpriteRenderer::billboard, "always turns to face the camera");
    t.Field("sortingOrder", &SpriteRenderer::sortingOrder, "among transparent things, higher draws later (on top)");
}

// OnEnable and OnDisable must name the same list, or a disabled sprite would stay in `sprites`.
void SpriteRenderer::OnEnable() { JoinSystemList(this, &RenderSystem::sprites); }
void SpriteRenderer::OnDisable() { LeaveSystemList(this, &RenderSystem::sprites); }

}  // namespace vr
