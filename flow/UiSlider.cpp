#include "flow/UiSlider.h"

#include <algorithm>

#include "platform/scene/GameObject.h"

namespace vr {

void UiSlider::Describe(TypeBuilder<UiSlider>& t) {
    t.Field("index", &UiSlider::index, "position of the page shown last, from 0");
    t.Field("sliderTabs", &UiSlider::sliderTabs, "the pages, in order");
    t.Op("Next", &UiSlider::Next);
    t.Op("Previous", &UiSlider::Previous);
}

void UiSlider::Next() { Show(index + 1); }

void UiSlider::Previous() { Show(index - 1); }

void UiSlider::Show(int page) {
    if (sliderTabs.empty()) return;
    for (const Ref<GameObject>& tab : sliderTabs) tab->SetActive(false);
    // A designer's index outside the pages counts as the nearest end, never as a page that is not there.
    index = std::clamp(page, 0, static_cast<int>(sliderTabs.size()) - 1);
    sliderTabs[static_cast<size_t>(index)]->SetActive(true);
}

}  // namespace vr
