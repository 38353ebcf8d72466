#pragma once
// A progress bar of the screen overlay: `value` 0..1 fills it from the left (values outside are
// drawn clamped). Layout: see WidgetRect in Gui.h. (The game's page switcher is a different
// component, UiSlider.)

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Gui.h"

namespace vr {

class Slider : public Component {
    VR_COMPONENT(Slider)
public:
    float value = 0;                             // 0 empty .. 1 full
    Color fillColor{0.2f, 0.8f, 0.3f, 1};
    Color backgroundColor{0.1f, 0.1f, 0.1f, 0.6f};
    Vec2 anchor{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{400, 24};

    // `value` limited to 0..1.
    float normalizedValue() const { return value < 0 ? 0 : value > 1 ? 1 : value; }
    Rect ScreenRect(int screenWidth, int screenHeight) const { return WidgetRect(anchor, position, size, screenWidth, screenHeight); }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vr
