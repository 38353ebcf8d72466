#pragma once
// A text label of the screen overlay. Layout: see WidgetRect in Gui.h.

#include <string>

#include "platform/render/TextMesh.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Gui.h"

namespace vr {

class UiText : public Component {
    VR_COMPONENT(UiText)
public:
    std::string text;
    Color color;
    float fontSize = 24;               // pixels per line
    TextAnchor alignment = TextAnchor::UpperLeft;  // where the text sits inside its rectangle
    Vec2 anchor{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{400, 60};
    Asset<Font> font;                  // empty: DejaVu Sans

    Rect ScreenRect(int screenWidth, int screenHeight) const { return WidgetRect(anchor, position, size, screenWidth, screenHeight); }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vr
