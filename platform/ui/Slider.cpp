/*
 * Registers the bar's fields by name and keeps the bar in UiSystem's sliders list from OnEnable
 * until OnDisable.
 */
#include "platform/ui/Slider.h"

#include "platform/scene/Scene.h"
#include "platform/ui/UiSystem.h"

namespace vr {

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Field("value", &Slider::value, "how full the bar is, 0..1");
    t.Field("fillColor", &Slider::fillColor, "the filled part");
    t.Field("backgroundColor", &Slider::backgroundColor, "the empty part");
    // In a 1000 x 600 window the default bar spans x 300 to 700 and y 288 to 312.
    t.Field("anchor", &Slider::anchor, "the point of the screen it is placed from, as fractions (0.5, 0.5 is the centre)");
    t.Field("position", &Slider::position, "pixels from the anchor to its centre (y down)");
    t.Field("size", &Slider::size, "pixels");
}

void Slider::OnEnable() { JoinSystemList(this, &UiSystem::sliders); }
void Slider::OnDisable() { LeaveSystemList(this, &UiSystem::sliders); }

}  // namespace vr
