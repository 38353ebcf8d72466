/*
 * Opens a stage when the player arrives with a given item. Start finds the object, Load takes its
 * HandManager by a delayed call, and OnTriggerEnter searches that backpack's items for an exact
 * match.
 */
#include "missions/TriggerZonePlayerStage.h"

#include <exception>

#include "interaction/HandManager.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void TriggerZonePlayerStage::Describe(TypeBuilder<TriggerZonePlayerStage>& t) {
    t.Field("item", &TriggerZonePlayerStage::item, "the entry of the touch backpack (HandManager on \"Ray\") that opens the stage");
    t.Field("events", &TriggerZonePlayerStage::events, "fired when the player enters with the item");
    t.Field("destroyBefore", &TriggerZonePlayerStage::destroyBefore, "true: the zone removes itself 5 s after it opens; false: it opens again on every entry");
    t.Op("Load", &TriggerZonePlayerStage::Load);
}

void TriggerZonePlayerStage::Start() {
    playerInteraction = scene().Find("Ray");
    Invoke("Load", 2);
}

void TriggerZonePlayerStage::Load() { backPack = &RequireComponent<HandManager>(*playerInteraction); }

void TriggerZonePlayerStage::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    // Empty until Load has succeeded, so this also covers a missing HandManager.
    if (backPack.empty()) return;
    try {
        const std::vector<std::string>& items = backPack->backPack.items;
        // By index: the events may add to this very backpack.
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] != item) continue;
            events.Fire();
            // Comes after the events: a throw out of Fire skips the removal and goes to the log
            // below.
            if (destroyBefore) scene().Destroy(&gameObject(), 5);
            // One match is enough: an item held twice fires the events once per entry.
            break;
        }
    } catch (const std::exception&) {
        engine().log.Write("Ошибка загрузки backpack. TriggerZonePlayerStage");
    }
}

}  // namespace vr
