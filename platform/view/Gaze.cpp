/*
 * Finds the head camera by tag, casts rays along its forward axis and hands dwell progress to its
 * reticle; nothing is stored here, so a caller that keeps the head must notice when it goes.
 */
#include "platform/view/Gaze.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/view/GazeReticle.h"

namespace vr {

GameObject* FindHeadCamera(const Scene& scene) { return scene.FindWithTag("MainCamera"); }

bool CastGaze(const GameObject& head, RaycastHit& hit, float length, uint32_t layerMask) {
    return Raycast(head.scene(), head.position(), head.forward(), hit, length, layerMask);
}

void ShowGazeProgress(const GameObject& head, float fraction) {
    if (auto* reticle = head.GetComponent<GazeReticle>()) reticle->SetProgress(std::clamp(fraction, 0.0f, 1.0f));
}

}  // namespace vr
