/*
 * Passes a blast's award to the display that Start found by tag.
 */
#include "missions/AddPoint.h"

#include "missions/HeadUpDisplay.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

void AddPoint::Describe(TypeBuilder<AddPoint>& t) {
    t.Field("Point", &AddPoint::Point, "points awarded to the display for each blast that reaches this volume");
}

void AddPoint::Start() { UI = scene().FindWithTag("UI"); }

void AddPoint::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Explotion") return;
    GameObject* display = UI.TryGet();
    // The component is fetched at each blast, so a display that is gone or has no HeadUpDisplay
    // ends the call quietly instead of failing.
    HeadUpDisplay* hud = display ? display->GetComponent<HeadUpDisplay>() : nullptr;
    if (!hud) return;
    hud->fuc_point(Point);
    hud->fuc_destruction_point(1);
}

}  // namespace vr
