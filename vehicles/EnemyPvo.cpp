/*
 * Aims a launcher at the player and launches rockets on a countdown driven by contact callbacks
 * instead of a per-frame update. fireTime changes only in OnTriggerStay, so a partly elapsed
 * countdown carries over to the player's next visit. Start and the launch step both cap rocketsNum
 * by the length of the launch point list.
 */
#include "vehicles/EnemyPvo.h"

#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/TemplateCopy.h"

namespace vr {

void EnemyPvo::Describe(TypeBuilder<EnemyPvo>& t) {
    t.Template("rocket", &EnemyPvo::rocket, "the rocket template launched");
    t.Field("roketsStartPos", &EnemyPvo::roketsStartPos, "launch points; each rocket takes the position and rotation of one of them");
    t.Field("fireTime", &EnemyPvo::fireTime, "seconds of the player's presence in the volume left before the next launch");
    t.Field("reloadTime", &EnemyPvo::reloadTime, "seconds fireTime starts again at after each launch");
    t.Field("rocketsNum", &EnemyPvo::rocketsNum, "how many of the launch points are used (the first ones); cut to their number at start");
    t.Field("derectionRocketLauncher", &EnemyPvo::derectionRocketLauncher, "the turning part of the launcher, turned to face the player");
    t.Field("idRocket", &EnemyPvo::idRocket, "index of the launch point used last");
}

void EnemyPvo::Start() {
    // Only lowers the value: 8 with 3 launch points becomes 3, while 2 with 3 points stays 2.
    if (static_cast<int>(roketsStartPos.size()) < rocketsNum) rocketsNum = static_cast<int>(roketsStartPos.size());
}

void EnemyPvo::OnTriggerStay(Collider& other) {
    const GameObject& body = other.gameObject();
    if (body.tag != "Player") return;
    derectionRocketLauncher->LookAt(body.position());
    fireTime -= engine().time.fixedDeltaTime;
    if (fireTime >= 0) return;
    // Tested before the draw, because an empty list has no element for idRocket to name.
    if (roketsStartPos.empty()) {
        LogOnce(*this, "roketsStartPos", Component::Describe() + ": 'roketsStartPos' has no launch point; nothing launched");
    } else {
        // Never past the list, even when rocketsNum was raised after the start.
        idRocket = engine().random.Range(0, std::min(rocketsNum, static_cast<int>(roketsStartPos.size())));
        const GameObject& from = *roketsStartPos[static_cast<size_t>(idRocket)];
        CopyTemplate(*this, rocket, "rocket", from.position(), from.rotation());
    }
    // Runs for an empty list too, so that case also waits a full reloadTime before the next
    // attempt. The overshoot is dropped: -0.01 becomes 30, not 29.99.
    fireTime = reloadTime;
}

}  // namespace vr
