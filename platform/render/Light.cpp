#include "platform/render/Light.h"

#include "platform/render/PresentationSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void Light::Describe(TypeBuilder<Light>& t) {
    t.Enum<Type>("Type", {{"Directional", Type::Directional}, {"Point", Type::Point}});
    t.Field("type", &Light::type);
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity);
    t.Field("range", &Light::range);
}

void Light::OnEnable() { PresentationSystem::Join(this, &PresentationSystem::lights); }
void Light::OnDisable() { PresentationSystem::Leave(this, &PresentationSystem::lights); }

}  // namespace vr
