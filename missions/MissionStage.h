#pragma once
// The mission's exit (a BoxCollider used as a trigger volume on the same object). When the
// player's body enters (a solid collider of an object tagged "Player"; trigger volumes are
// ignored): with `justWin` the scene `nameScene` loads at once; otherwise the bomb check runs
// 1 s later ("Act"). It passes when every object tagged "Bomb" has its Bomb set (a scene without
// bombs passes): then `lastExplotion`, if set, is activated and `nameScene` loads 1 s later
// ("InvLoadScene"). A failed check waits for a new entry. A failure during the check (an object
// tagged "Bomb" without a Bomb) writes "Game: Ошибка загрузки сцены <win>" to the log and
// loads nothing.
//
// Every 2 s, from 1 s after start ("OnTrigger"), the stage switches its own box collider on
// again, whatever switched it off. Scheduled on itself by name: "OnTrigger", "Act",
// "InvLoadScene".

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class MissionStage : public Component {
    VR_COMPONENT(MissionStage)
public:
    std::string nameScene;           // the scene loaded when the mission is complete
    bool justWin = false;            // true: entering loads nameScene at once, with no bomb check
    Ref<GameObject> lastExplotion;   // an inactive object (a final explosion) activated on completion; may be empty

    // 1 while no unset bomb was found during the last check, 0 otherwise.
    int missionDone = 1;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void OnTrigger();
    void Act();
    void InvLoadScene();
};

}  // namespace vr
