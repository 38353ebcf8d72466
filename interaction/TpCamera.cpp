/*
 * Switches the player's camera at each activation and, when switching it off, moves the player
 * first. The objects are looked up by name every time, so no reference is kept between
 * activations.
 */
#include "interaction/TpCamera.h"

#include "platform/view/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace vr {

void TpCamera::Describe(TypeBuilder<TpCamera>& t) {
    t.Field("cameraEnable", &TpCamera::cameraEnable,
            "on activation: true switches the player's camera on; false switches it off and moves the player to \"TpSet\"");
}

void TpCamera::OnEnable() {
    GameObject* player = scene().Find("Player");
    if (!player) throw MissingReference("there is no object named \"Player\"", true);
    GameObject* tpSet = scene().Find("TpSet");
    Camera* camera = player->GetComponentInChildren<Camera>();
    if (!cameraEnable) {
        // Checked only on this branch, because switching the camera on does not need the place.
        if (!tpSet) throw MissingReference("there is no object named \"TpSet\"", true);
        player->SetPosition(tpSet->position());
        player->SetRotation(tpSet->rotation());
    }
    engine().log.Write("TP Camera");
    // Comes after the move, so without a camera the player has already been put at the place when
    // this throws.
    if (!camera) throw MissingReference("\"Player\" has no Camera", true);
    camera->SetEnabled(cameraEnable);
}

}  // namespace vr
