/*
 * Clears a list of designer-set objects, the tagged debris and then the zone's own object when the
 * player enters. The slot table drives both the field registration and the removal loop, so the
 * two agree on which slots exist.
 */
#include "missions/Delete_zone.h"

#include <string>

#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

const std::array<Ref<GameObject> Delete_zone::*, 16> Delete_zone::kSlots = {
    &Delete_zone::delete1,  &Delete_zone::delete2,  &Delete_zone::delete3,  &Delete_zone::delete4,
    &Delete_zone::delete5,  &Delete_zone::delete6,  &Delete_zone::delete7,  &Delete_zone::delete8,
    &Delete_zone::delete9,  &Delete_zone::delete10, &Delete_zone::delete11, &Delete_zone::delete12,
    &Delete_zone::delete13, &Delete_zone::delete14, &Delete_zone::delete15, &Delete_zone::delete16};

void Delete_zone::Describe(TypeBuilder<Delete_zone>& t) {
    for (size_t i = 0; i < kSlots.size(); ++i) {
        // The table counts from 0 and the field names from 1: i = 0 registers "delete1" on
        // kSlots[0].
        const std::string n = std::to_string(i + 1);
        t.Field("delete" + n, kSlots[i], "object " + n + " of 16 removed when the player enters; may be empty");
    }
}

void Delete_zone::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    for (auto slot : kSlots) scene().Destroy((this->*slot).TryGet());
    // Emptied first, so that after a further entry crashBlocks() holds that entry's debris alone.
    delete_Crash_Blocks.clear();
    for (GameObject* debris : scene().FindGameObjectsWithTag("Crash_block")) {
        delete_Crash_Blocks.emplace_back(debris);
        scene().Destroy(debris);
    }
    scene().Destroy(&gameObject());
}

}  // namespace vr
