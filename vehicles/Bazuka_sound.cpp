/*
 * Hands the clip and the object's position at start to PlayClipAtPoint and keeps no handle, so
 * nothing here can stop or move the sound.
 */
#include "vehicles/Bazuka_sound.h"

#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"

namespace vr {

void Bazuka_sound::Describe(TypeBuilder<Bazuka_sound>& t) {
    t.Field("myMUSIK_2", &Bazuka_sound::myMUSIK_2, "the sound played once where the object starts (the launch)");
}

void Bazuka_sound::Start() { AudioSource::PlayClipAtPoint(scene(), myMUSIK_2, gameObject().position()); }

}  // namespace vr
