#pragma once
// Keeps its object facing the object tagged "T" (found once, at start), with the world's up as
// up. Immediate, no smoothing.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Always_up : public Component {
    VR_COMPONENT(Always_up)
public:
    void Start() override;
    void Update() override;

    // The object faced, found at start.
    GameObject* faced() const { return g.TryGet(); }

private:
    Ref<GameObject> g;
};

}  // namespace vr
