#pragma once
// A picture (or a plain coloured rectangle) of the screen overlay. Layout: see WidgetRect in Gui.h.

#include "platform/render/Material.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/ui/Gui.h"

namespace vr {

class UiImage : public Component {
    VR_COMPONENT(UiImage)
public:
    Color color;
    Asset<Texture> sprite;   // empty: a plain rectangle of `color`
    Vec2 anchor{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};

    Rect ScreenRect(int screenWidth, int screenHeight) const { return WidgetRect(anchor, position, size, screenWidth, screenHeight); }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vr
