/*
 * Turns the player's entry into one of three effects, then schedules the zone's removal. Start
 * looks up the Animator and the Spawn once, and OnTriggerEnter uses the one its kind needs.
 */
#include "missions/TriggerZone.h"

#include "missions/Spawn.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

void TriggerZone::Describe(TypeBuilder<TriggerZone>& t) {
    t.Enum<Type>("Type", {{"Animator", Type::Animator}, {"Spawn", Type::Spawn}, {"Events", Type::Events}});
    t.Field("type", &TriggerZone::type, "what the player's entry does: Animator starts currentObject's animation, Spawn its spawner, Events fires events");
    t.Field("currentObject", &TriggerZone::currentObject, "the object acted on by the kinds Animator and Spawn");
    t.Field("events", &TriggerZone::events, "fired on the player's entry by the kind Events");
}

void TriggerZone::Start() {
    // Each lookup on its own: an empty currentObject leaves both empty.
    const GameObject* target = currentObject.TryGet();
    // Taken once here: a part added to currentObject after the start is not found.
    animator_ = target ? target->GetComponent<Animator>() : nullptr;
    spawn_ = target ? target->GetComponent<Spawn>() : nullptr;
}

void TriggerZone::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    switch (type) {
        case Type::Animator:
            // Tested at entry, so a part destroyed since the start counts as missing too; the
            // throw skips the removal below, and the zone can be entered again.
            if (!animator_.alive()) throw MissingReference("the zone's currentObject has no Animator", true);
            animator_->SetEnabled(true);
            break;
        case Type::Spawn:
            if (!spawn_.alive()) throw MissingReference("the zone's currentObject has no Spawn", true);
            spawn_->Create();
            break;
        case Type::Events: events.Fire(); break;
    }
    scene().Destroy(&gameObject(), 5);
}

}  // namespace vr
