/*
 * Trades the object for its destroyed version inside the physics callback: the tag filter runs
 * first, then the copy, then the removal. It keeps no state between calls.
 */
#include "effects/Big_explo.h"

#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TemplateCopy.h"

namespace vr {

void Big_explo::Describe(TypeBuilder<Big_explo>& t) {
    t.Template("destroyed", &Big_explo::destroyed, "the destroyed rocket's template, put in its place when it reaches an object tagged \"T\"");
    t.Field("Global_light", &Big_explo::Global_light, "unused");
}

void Big_explo::OnTriggerStay(Collider& other) {
    if (other.gameObject().tag != "T") return;
    GameObject& self = gameObject();
    // The copy takes its pose from the rocket, so it is made while the rocket still stands there.
    CopyTemplate(*this, destroyed, "destroyed", self.position(), self.rotation());
    scene().Destroy(&self);
}

}  // namespace vr
