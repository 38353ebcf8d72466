#pragma once
// Keeps its object facing the player (the object tagged "Player", found once, at start), with
// the world's up as up. Immediate, no smoothing.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class LookAtPlayer : public Component {
    VR_COMPONENT(LookAtPlayer)
public:
    void Start() override;
    void Update() override;

    // The player found at start.
    GameObject* faced() const { return player.TryGet(); }

private:
    Ref<GameObject> player;
};

}  // namespace vr
