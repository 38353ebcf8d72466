/*
 * Aims the object each frame at one of two references, chosen by a single flag. Start provides the
 * second reference, the object itself, and a trigger entry can clear the flag.
 */
#include "effects/Projector.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scheduler.h"
#include "platform/scene/TemplateCopy.h"

namespace vr {

void Projector::Describe(TypeBuilder<Projector>& t) {
    t.Field("pj", &Projector::pj, "the target the searchlight follows");
    t.Field("Projector_move", &Projector::Projector_move, "true while the searchlight follows pj; nothing sets it back once false");
    t.Field("noSee", &Projector::noSee, "the object whose tag \"VertoGoal\" lets a contact with the volume stop the searchlight");
    t.Field("First_sast", &Projector::First_sast, "set at start to the searchlight's own object, aimed at once stopped");
}

void Projector::Start() { First_sast = gameObject(); }

void Projector::Update() {
    // A target missing from the content would fail every frame: say it once.
    try {
        // Only the chosen reference is followed, so once the light has stopped, a missing `pj` no
        // longer matters.
        gameObject().LookAt((Projector_move ? pj : First_sast)->position());
    } catch (const MissingReference& e) {
        LogOnce(*this, "Update", DescribeHookError(*this, "Update", e));
    }
}

void Projector::OnTriggerEnter(Collider&) {
    // The tag is read at the moment of entry, so retagging `noSee` during play changes whether
    // later contacts count.
    if (noSee->tag == "VertoGoal") Projector_move = false;
}

}  // namespace vr
