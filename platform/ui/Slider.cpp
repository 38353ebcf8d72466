#include "platform/ui/Slider.h"

#include "platform/scene/Scene.h"
#include "platform/ui/UiSystem.h"

namespace vr {

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Field("value", &Slider::value);
    t.Field("fillColor", &Slider::fillColor);
    t.Field("backgroundColor", &Slider::backgroundColor);
    t.Field("anchor", &Slider::anchor);
    t.Field("position", &Slider::position);
    t.Field("size", &Slider::size);
}

void Slider::OnEnable() { JoinSystemList(this, &UiSystem::sliders); }
void Slider::OnDisable() { LeaveSystemList(this, &UiSystem::sliders); }

}  // namespace vr
