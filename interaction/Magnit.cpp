/*
 * Copies the anchor's position onto the held object at each stay callback from the player.
 */
#include "interaction/Magnit.h"

#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"

namespace vr {

void Magnit::Describe(TypeBuilder<Magnit>& t) {
    t.Field("Magyit_dot", &Magnit::Magyit_dot, "the anchor point the held object is put at");
    t.Field("Magyit", &Magnit::Magyit, "the object held at the anchor while the player stays in the volume");
}

void Magnit::OnTriggerStay(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    // The anchor is read afresh each time, so a moving anchor carries the object along.
    Magyit->SetPosition(Magyit_dot->position());
}

}  // namespace vr
