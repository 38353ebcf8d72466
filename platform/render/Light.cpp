/*
 * Registers a light's editable fields with the type system, and keeps the light in the render
 * system's list between enabling and disabling.
 */
#include "platform/render/Light.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void Light::Describe(TypeBuilder<Light>& t) {
    t.Enum<Type>("Type", {{"Directional", Type::Directional}, {"Point", Type::Point}});
    t.Field("type", &Light::type, "Point: shines all round from the object; Directional: along its forward axis, everywhere");
    t.Field("color", &Light::color, "the light's colour, 0..1 per channel");
    t.Field("intensity", &Light::intensity, "multiplies the colour: 0 is dark, 8 a bright alarm flash");
    t.Field("range", &Light::range, "point lights: metres to where the light has faded out");
}

// Must name the same list as OnDisable: if the two differed, a disabled light would stay listed.
void Light::OnEnable() { JoinSystemList(this, &RenderSystem::lights); }
void Light::OnDisable() { LeaveSystemList(this, &RenderSystem::lights); }

}  // namespace vr
