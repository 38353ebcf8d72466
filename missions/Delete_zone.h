#pragma once
// A clean-up volume (a trigger collider on the same object). When the player (tag "Player")
// enters: each of `delete1` to `delete16` that is set is removed, then every loose piece of
// debris (objects tagged "Crash_block"), then the zone itself. One-shot.

#include <array>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Delete_zone : public Component {
    VR_COMPONENT(Delete_zone)
public:
    Ref<GameObject> delete1, delete2, delete3, delete4, delete5, delete6, delete7, delete8;
    Ref<GameObject> delete9, delete10, delete11, delete12, delete13, delete14, delete15, delete16;

    // The debris found at the moment of removal.
    const std::vector<Ref<GameObject>>& crashBlocks() const { return delete_Crash_Blocks; }

    void OnTriggerEnter(Collider& other) override;

private:
    // The sixteen slots, in order.
    static const std::array<Ref<GameObject> Delete_zone::*, 16> kSlots;

    std::vector<Ref<GameObject>> delete_Crash_Blocks;
};

}  // namespace vr
