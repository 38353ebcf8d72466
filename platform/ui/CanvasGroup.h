#pragma once
// Fades a group of overlay widgets: every UiText, UiImage and Slider on this object and its
// children is drawn with its alpha multiplied by `alpha` (groups inside groups multiply).

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class CanvasGroup : public Component {
    VR_COMPONENT(CanvasGroup)
public:
    float alpha = 1;            // 0 invisible .. 1 as the widgets are
    bool interactable = true;   // kept for the content; gaze buttons do not read it
};

}  // namespace vr
