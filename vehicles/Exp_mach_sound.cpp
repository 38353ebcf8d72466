/*
 * Answers a blast's entry with a crash sound and a silenced engine; it keeps no record of earlier
 * blasts.
 */
#include "vehicles/Exp_mach_sound.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void Exp_mach_sound::Describe(TypeBuilder<Exp_mach_sound>& t) {
    t.Field("myMUSIK_1", &Exp_mach_sound::myMUSIK_1, "the crash sound, played where the machine is when a blast reaches it");
}

void Exp_mach_sound::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Explotion") return;
    GameObject& self = gameObject();
    AudioSource::PlayClipAtPoint(scene(), myMUSIK_1, self.position());
    // The crash clip plays as a separate sound, so switching this source off does not cut it
    // short.
    RequireComponent<AudioSource>(self).SetEnabled(false);
}

}  // namespace vr
