#pragma once
// A page switcher of the menus: of its pages (`sliderTabs`) Next and Previous show one and hide
// the others. Both stop at the ends and never wrap around: Next on the last page shows it again,
// Previous on the first likewise. Nothing happens at start; the content decides which page shows
// first. Without pages both do nothing.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class UiSlider : public Component {
    VR_COMPONENT(UiSlider)
public:
    int index = 0;                         // the page shown last
    std::vector<Ref<GameObject>> sliderTabs;  // the pages, in order

    // Hides every page and shows the next one (index + 1, at most the last).
    void Next();
    // Hides every page and shows the previous one (index - 1, at least the first).
    void Previous();

private:
    void Show(int page);
};

}  // namespace vr
