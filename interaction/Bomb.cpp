/*
 * Gives a scene object its unset look at start and carries out the one-way change to the set
 * state. SetBobm does all of that change in one call; the gaze hand calls it directly, and
 * Describe also registers it as an operation.
 */
#include "interaction/Bomb.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/RequireComponent.h"
#include "platform/scene/Scene.h"

namespace vr {

void Bomb::Describe(TypeBuilder<Bomb>& t) {
    t.Field("bombActive", &Bomb::bombActive, "true once the bomb is set");
    t.Field("start", &Bomb::start, "the bomb's material while unset, applied at start");
    t.Field("theEnd", &Bomb::theEnd, "the bomb's material once set");
    t.Field("destroyTheEnd", &Bomb::destroyTheEnd, "objects removed when the bomb is set, in order; empty entries are skipped");
    t.Op("SetBobm", &Bomb::SetBobm);
}

void Bomb::Start() { RequireComponent<MeshRenderer>(gameObject()).SetMaterial(start); }

// The order decides what a missing component leaves behind: without a MeshRenderer the call throws
// while bombActive is still false, but without an AudioSource or BoxCollider it throws with
// bombActive already true and nothing removed.
void Bomb::SetBobm() {
    RequireComponent<MeshRenderer>(gameObject()).SetMaterial(theEnd);
    bombActive = true;
    RequireComponent<AudioSource>(gameObject()).Play();
    RequireComponent<BoxCollider>(gameObject()).SetEnabled(false);
    for (const Ref<GameObject>& doomed : destroyTheEnd) scene().Destroy(doomed.TryGet());
}

}  // namespace vr
