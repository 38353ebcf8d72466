#pragma once
// A stage volume that opens with an item: when the player (tag "Player") enters and the touch
// backpack (the HandManager on the object named "Ray") holds `item`, `events` fire and, with
// `destroyBefore`, the zone's object is removed 5 s later. Otherwise it stays armed.
//
// The backpack is taken 2 s after the zone starts ("Load", scheduled on itself by name): entries
// before that are ignored. Every touch backpack holds "Null" and "defult" from the start, so a
// zone asking for one of them opens on the first entry after those 2 s. A key taken by gaze goes
// into the gaze backpack and does not open a zone. Without "Ray" or its HandManager the zone
// never opens. A failure while it examines the backpack writes
// "Ошибка загрузки backpack. TriggerZonePlayerStage" to the log and leaves it armed.

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneEvent.h"

namespace vr {

class HandManager;

class TriggerZonePlayerStage : public Component {
    VR_COMPONENT(TriggerZonePlayerStage)
public:
    std::string item;           // the backpack entry that opens the stage (exact, case-sensitive)
    SceneEvent events;          // fired when the stage opens
    bool destroyBefore = true;  // remove the zone 5 s after it opens

    // Whether the backpack has been taken (2 s after start).
    bool loaded() const { return !backPack.empty(); }

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void Load();

    Ref<HandManager> backPack;          // whose backpack is read
    Ref<GameObject> playerInteraction;  // the object named "Ray"
};

}  // namespace vr
