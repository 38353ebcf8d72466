/*
 * Lets the player leave the mission, at once or after a check that the bombs are set. Entry leads
 * to Act by a scheduled call, and a passed check leads to InvLoadScene by another, so the names
 * registered in Describe must match those given to Invoke. OnTrigger runs apart from this and
 * keeps switching the collider on.
 */
#include "missions/MissionStage.h"

#include <exception>

#include "interaction/Bomb.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void MissionStage::Describe(TypeBuilder<MissionStage>& t) {
    t.Field("nameScene", &MissionStage::nameScene, "the scene loaded when the mission is complete");
    t.Field("justWin", &MissionStage::justWin, "true: the player's entry loads nameScene at once, with no bomb check");
    t.Field("lastExplotion", &MissionStage::lastExplotion, "an inactive object (a final explosion) activated when the mission is complete; may be empty");
    t.Op("OnTrigger", &MissionStage::OnTrigger);
    t.Op("Act", &MissionStage::Act);
    t.Op("InvLoadScene", &MissionStage::InvLoadScene);
}

void MissionStage::Start() { InvokeRepeating("OnTrigger", 1, 2); }

void MissionStage::OnTrigger() { RequireComponent<BoxCollider>(gameObject()).SetEnabled(true); }

void MissionStage::OnTriggerEnter(Collider& other) {
    if (other.isTrigger || other.gameObject().tag != "Player") return;
    if (justWin) engine().LoadScene(nameScene);
    else Invoke("Act", 1);
}

void MissionStage::Act() {
    try {
        // Starts as passed and is cleared by an unset bomb; the loop does not stop there, so a
        // later tagged object without a Bomb still throws.
        missionDone = 1;
        for (const GameObject* bomb : scene().FindGameObjectsWithTag("Bomb"))
            if (!RequireComponent<Bomb>(*bomb).bombActive) missionDone = 0;
        if (missionDone != 1) return;
        // Activated a second before the load, so the explosion has time to show in this scene.
        if (GameObject* blast = lastExplotion.TryGet()) blast->SetActive(true);
        Invoke("InvLoadScene", 1);
    } catch (const std::exception&) {
        engine().log.Write("Game: Ошибка загрузки сцены <win>");
    }
}

void MissionStage::InvLoadScene() { engine().LoadScene(nameScene); }

}  // namespace vr
