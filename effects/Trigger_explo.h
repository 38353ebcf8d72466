#pragma once
// A blast trap on a trigger volume. Its fire and explosion effects (objects placed at the trap)
// are switched off when it starts; each time a collider of an object tagged "Player" enters, the
// effects go on and the trap goes off (Dead). The trap stays armed for ever: every entry sets it
// off again.
//
// Dead sets the blast radius of the template `Exp` to 8, copies `Exp` and then `Exp_Rend` at the
// trap's position and rotation, and sets the template's radius to 2.5. So the trap's blast
// reaches 8 m, and every later blast made from the same template (a rocket's, say) reaches 2.5 m,
// whatever the template had before. An empty template, or an `Exp` without an Explotion, is
// logged once; the other steps go on.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Trigger_explo : public Component {
    VR_COMPONENT(Trigger_explo)
public:
    Ref<GameObject> Exp;           // the blast template; it carries an Explotion
    Ref<GameObject> Exp_Rend;      // the template of the blast's visible part
    Ref<GameObject> PacrSys_Fire;  // the fire effect at the trap, off until it goes off
    Ref<GameObject> PacrSys_Exp;   // the explosion effect at the trap, off until it goes off

    // Blast radius of the trap's own copy, and what the template is left with, metres.
    static constexpr float kTrapRadius = 8;
    static constexpr float kTemplateRadius = 2.5f;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    // Sets off the trap's blast (see above).
    void Dead();

private:
    // Sets the radius of the template's Explotion, when it has one.
    void SetTemplateRadius(float radius);
};

}  // namespace vr
