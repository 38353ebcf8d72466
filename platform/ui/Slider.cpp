#include "platform/ui/Slider.h"

#include "platform/render/PresentationSystem.h"
#include "platform/scene/Scene.h"

namespace vr {

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Field("value", &Slider::value);
    t.Field("fillColor", &Slider::fillColor);
    t.Field("backgroundColor", &Slider::backgroundColor);
    t.Field("anchor", &Slider::anchor);
    t.Field("position", &Slider::position);
    t.Field("size", &Slider::size);
}

void Slider::OnEnable() { PresentationSystem::Join(this, &PresentationSystem::sliders); }
void Slider::OnDisable() { PresentationSystem::Leave(this, &PresentationSystem::sliders); }

}  // namespace vr
