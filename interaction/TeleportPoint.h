#pragma once
// The marker of one teleport point (on an object tagged "TeleportPoint", with a layer-11 collider
// and a BoxCollider). Its sprite is faint blue from the start, bright while the gaze teleport
// rests on it, hidden otherwise and after every teleport.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/render/SpriteRenderer.h"

namespace vr {

class TeleportPoint : public Component {
    VR_COMPONENT(TeleportPoint)
public:
    static constexpr Color kFaint{0, 0, 0.1f, 0.1f};
    static constexpr Color kBright{0.6f, 0.6f, 0.6f, 0.6f};
    static constexpr Color kHidden{0, 0, 0, 0};

    Ref<SpriteRenderer> img;  // the point's marker

    // true: bright; false: hidden.
    void View(bool stage);

    void Start() override;
};

}  // namespace vr
