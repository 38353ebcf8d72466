/*
 * Waits for a flag, then works through the object's direct children in one frame.
 */
#include "effects/SetColliders.h"

#include "platform/physics/BoxCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

void SetColliders::Describe(TypeBuilder<SetColliders>& t) {
    t.Field("_SetColliders", &SetColliders::_SetColliders,
            "true: give each direct child a box collider and remove the object (children included)");
}

void SetColliders::Update() {
    if (!_SetColliders) return;
    GameObject& self = gameObject();
    // Adding components leaves the list of children as it is.
    for (GameObject* child : self.children()) {
        child->AddComponent<BoxCollider>();
        // Asked for once per child; the removal waits for the end of the frame, so the list being
        // walked stays valid.
        scene().Destroy(&self);
    }
}

}  // namespace vr
