#pragma once
// The gaze teleport: resting the gaze on a teleport point (tag "TeleportPoint") for `setTimer`
// seconds moves the player (the object tagged "Player") onto it, keeping its rotation.
//
// Locked while any gun target (an active object tagged "goal") is left, unless `freeTeleport`:
// then there is no highlighting and no countdown. Open, the gaze ray (30 m, layer 11) on a point
// brightens its marker and runs the countdown down (the reticle shows it filling); on another
// layer-11 object the last point's marker is hidden; on nothing, nothing changes. The countdown
// keeps its value while the gaze is elsewhere and is reset only by a teleport, so 1.5 s on one
// point and 0.5 s on another lands on the second.
//
// A teleport switches the box collider of the point left behind on again, switches off the one
// of the point arrived at (so the gaze cannot choose it again from there), and hides every
// marker. Scheduled on itself by name: "DoubleStart" (0.4 s after start, finds the player and the
// head camera again). Per frame: one pass over the scene's tags and one ray; no allocation.

#include "platform/physics/Collider.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class RayTeleport : public Component {
    VR_COMPONENT(RayTeleport)
public:
    float timer = 2;            // the dwell countdown, seconds
    float setTimer = 2;         // the dwell time; timer starts again at it after each teleport
    int mobsInMap = 0;          // targets left (objects tagged "goal"), written every frame; 0 with freeTeleport
    bool freeTeleport = false;  // teleport while targets remain

    // The point the gaze rested on most recently, and the one the player stands on (null before
    // the first teleport).
    Collider* lookedAt() const { return tpCol.TryGet(); }
    Collider* standingOn() const { return lasTpCol.TryGet(); }

    void Start() override;
    void Update() override;

private:
    void DoubleStart();
    void Teleport();
    void HideLookedAt();

    Ref<GameObject> player;
    Ref<Collider> tpCol;
    Ref<Collider> lasTpCol;
    float rayDistance = 30;
    Ref<GameObject> camera;
};

}  // namespace vr
