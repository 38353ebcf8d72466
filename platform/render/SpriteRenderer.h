#pragma once
// A flat picture on its object: a `size` rectangle on the object's XY plane, centred on its
// origin and facing -Z (or always facing the camera with `billboard`). Colour multiplies the
// picture, alpha blends it; a colour of (0, 0, 0, 0) hides it.

#include "platform/render/Material.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class SpriteRenderer : public Component {
    VR_COMPONENT(SpriteRenderer)
public:
    Asset<Texture> sprite;   // empty: a plain rectangle of `color`
    Color color;
    Vec2 size{1, 1};         // metres
    bool billboard = false;  // turn to face the camera
    int sortingOrder = 0;    // among transparent things, higher draws later

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vr
