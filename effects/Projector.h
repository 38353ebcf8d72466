#pragma once
// A searchlight: every frame it turns its forward axis to `pj` while `Projector_move` is true.
// When any collider enters its trigger volume while the object `noSee` carries the tag
// "VertoGoal", it stops following for good (the entering collider's own tag does not matter).
// Stopped, it aims at its own position (`First_sast`), which gives no direction: it keeps the
// facing it had.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Projector : public Component {
    VR_COMPONENT(Projector)
public:
    Ref<GameObject> pj;            // the target the searchlight follows
    bool Projector_move = true;    // the searchlight follows `pj`
    Ref<GameObject> noSee;         // whose tag "VertoGoal" lets a contact stop the searchlight
    Ref<GameObject> First_sast;    // set at start to the searchlight's own object

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
