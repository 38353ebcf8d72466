#include "platform/render/Light.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void Light::Describe(TypeBuilder<Light>& t) {
    t.Enum<Type>("Type", {{"Directional", Type::Directional}, {"Point", Type::Point}});
    t.Field("type", &Light::type);
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity);
    t.Field("range", &Light::range);
}

void Light::OnEnable() { JoinSystemList(this, &RenderSystem::lights); }
void Light::OnDisable() { LeaveSystemList(this, &RenderSystem::lights); }

}  // namespace vr
