#pragma once
// A one-shot stage volume (a trigger collider on the same object). When the player (tag
// "Player") enters, by its kind: starts the animation on `currentObject` (switches its Animator
// on), starts the Spawn on `currentObject` (as Spawn::Create does), or fires `events`; then the
// zone's object is removed 5 s later (a second entry within those 5 s fires it again). A kind
// whose part is missing on `currentObject` does nothing and the zone stays.

#include "missions/Spawn.h"
#include "platform/animation/Animator.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneEvent.h"

namespace vr {

class TriggerZone : public Component {
    VR_COMPONENT(TriggerZone)
public:
    enum class Type { Animator = 0, Spawn = 1, Events = 2 };

    Type type = Type::Animator;     // what the zone does
    Ref<GameObject> currentObject;  // the object acted on by the kinds Animator and Spawn
    SceneEvent events;              // fired by the kind Events

    // The parts of currentObject looked up at start (null when it has none).
    Animator* animator() const { return animator_.TryGet(); }
    Spawn* spawn() const { return spawn_.TryGet(); }

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Ref<Animator> animator_;
    Ref<Spawn> spawn_;
};

}  // namespace vr
