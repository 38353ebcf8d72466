/*
 * Starts an alarm on another object by raising its flag and nothing else. The alarm reads the flag
 * in its own Update, so its countdown and blink count are left to it.
 */
#include "effects/Carefully_activate.h"

#include "effects/Carefully.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void Carefully_activate::Describe(TypeBuilder<Carefully_activate>& t) {
    t.Field("Carefully_act", &Carefully_activate::Carefully_act, "the object with the alarm (a Carefully) set off when the player enters");
}

void Carefully_activate::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    RequireComponent<Carefully>(*Carefully_act).On_Carefully = true;
}

}  // namespace vr
