#pragma once
// A charge the player sets by gaze (on an item tagged "Bomb", with a MeshRenderer, an
// AudioSource and a BoxCollider). Unset it shows `start`; setting it shows `theEnd`, marks it
// `bombActive`, plays its sound, switches its box collider off (so the gaze ray passes to what
// lies behind) and removes the objects of `destroyTheEnd`. There is no way back. The mission
// exit (MissionStage) wants every bomb of the scene set.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/render/Material.h"
#include "platform/scene/Registry.h"

namespace vr {

class Bomb : public Component {
    VR_COMPONENT(Bomb)
public:
    bool bombActive = false;                 // true once the bomb is set
    Asset<Material> start;                   // the look of an unset bomb, applied at start
    Asset<Material> theEnd;                  // the look of a set bomb
    std::vector<Ref<GameObject>> destroyTheEnd;  // removed when the bomb is set (empty entries skipped)

    // Sets the bomb, in this order: material, bombActive, sound, box collider off, removals.
    void SetBobm();

    void Start() override;
};

}  // namespace vr
