/*
 * Moves the player to a point the gaze has rested on long enough. Update first counts the
 * remaining targets and stops while any keep it locked, then casts the ray and either hides the
 * last marker or lights the current one and runs the countdown. When that runs out, Teleport moves
 * the player and passes the point from tpCol to lasTpCol, so the next teleport knows which
 * collider to switch back on.
 */
#include "interaction/RayTeleport.h"

#include "interaction/TeleportPoint.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/view/Gaze.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void RayTeleport::Describe(TypeBuilder<RayTeleport>& t) {
    t.Field("timer", &RayTeleport::timer, "the dwell countdown, seconds; runs only while the gaze is on a teleport point");
    t.Field("setTimer", &RayTeleport::setTimer, "the dwell time, seconds; timer starts again at it after each teleport");
    t.Field("mobsInMap", &RayTeleport::mobsInMap, "targets left (objects tagged \"goal\"), written every frame; 0 with freeTeleport");
    t.Field("freeTeleport", &RayTeleport::freeTeleport, "true: teleporting works while targets remain");
    t.Op("DoubleStart", &RayTeleport::DoubleStart);
}

void RayTeleport::Start() {
    DoubleStart();
    Invoke("DoubleStart", 0.4f);
}

void RayTeleport::DoubleStart() {
    player = scene().FindWithTag("Player");
    camera = FindHeadCamera(scene());
}

static int CountLiveWithTag(const Scene& scene, std::string_view tag) {
    int count = 0;
    // Inactive targets and those already being destroyed are left out, so they do not hold the
    // lock closed.
    for (const auto& object : scene.objects())
        if (object->tag == tag && object->activeInHierarchy() && !object->destroying()) ++count;
    return count;
}

void RayTeleport::Update() {
    mobsInMap = CountLiveWithTag(scene(), "goal");
    if (freeTeleport) mobsInMap = 0;
    else if (mobsInMap != 0) return;

    const GameObject& head = *camera;
    RaycastHit hit;
    if (!CastGaze(head, hit, rayDistance)) return;
    if (hit.gameObject->tag != "TeleportPoint") {
        HideLookedAt();
        return;
    }
    tpCol = hit.collider;
    RequireComponent<TeleportPoint>(tpCol->gameObject()).View(true);
    timer -= engine().time.deltaTime;
    // With setTimer 2 and timer at 0.5 this passes 1 - 0.5 / 2 = 0.75.
    ShowGazeProgress(head, 1 - timer / setTimer);
    if (timer <= 0) Teleport();
}

void RayTeleport::HideLookedAt() {
    // No point looked at yet, or one without its marker: nothing to hide.
    const Collider* last = tpCol.TryGet();
    auto* point = last ? last->gameObject().GetComponent<TeleportPoint>() : nullptr;
    // View writes through img, so it is called only while the sprite exists.
    if (point && point->img.alive()) point->View(false);
}

void RayTeleport::Teleport() {
    // Before the first teleport there is no point left behind.
    if (const Collider* left = lasTpCol.TryGet())
        if (auto* box = left->gameObject().GetComponent<BoxCollider>()) box->SetEnabled(true);
    GameObject& arrival = tpCol->gameObject();
    // Comes after the old point's collider is switched on, so if both points are the same object
    // its collider still ends up off.
    RequireComponent<BoxCollider>(arrival).SetEnabled(false);
    player->SetPosition(arrival.position());
    lasTpCol = tpCol;
    for (GameObject* point : scene().FindGameObjectsWithTag("TeleportPoint"))
        RequireComponent<TeleportPoint>(*point).View(false);
    // Any overshoot below zero is dropped, so each countdown after a teleport starts from the full
    // dwell time.
    timer = setTimer;
}

}  // namespace vr
