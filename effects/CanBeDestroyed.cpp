/*
 * Replaces an object by its wreck and pays for it. Start looks up the display once and Dead uses
 * that reference later, so Start has to run before a wreck can award points.
 */
#include "effects/CanBeDestroyed.h"

#include "missions/HeadUpDisplay.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TemplateCopy.h"

namespace vr {

void CanBeDestroyed::Describe(TypeBuilder<CanBeDestroyed>& t) {
    t.Template("destroyed", &CanBeDestroyed::destroyed, "the wreck template put in the object's place when a blast reaches it");
    t.Field("Idestroyed", &CanBeDestroyed::Idestroyed, "true once the object has been wrecked; nothing reads it");
    t.Field("UI", &CanBeDestroyed::UI, "the display awarded the points; set at start to the object tagged \"UI\"");
    t.Field("Point", &CanBeDestroyed::Point, "set to 100 at start; unused (a wreck awards 1000)");
    t.Op("Dead", &CanBeDestroyed::Dead);
}

void CanBeDestroyed::Start() {
    Point = 100;
    UI = scene().FindWithTag("UI");
}

void CanBeDestroyed::Dead() {
    Idestroyed = true;
    GameObject& self = gameObject();
    // The turn comes before the copy because the wreck takes over the object's rotation at that
    // moment.
    self.Rotate(Vec3(90, 0, 0));
    CopyTemplate(*this, destroyed, "destroyed", self.position(), self.rotation());
    // The removal waits for the end of the frame, so the award below can still read this
    // component's `UI`.
    scene().Destroy(&self);
    GameObject* display = UI.TryGet();
    if (auto* hud = display ? display->GetComponent<HeadUpDisplay>() : nullptr) hud->fuc_point(kAward);
}

}  // namespace vr
