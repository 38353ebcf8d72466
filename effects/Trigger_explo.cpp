/*
 * Sets off a blast by copying templates, passing the radius through the template itself. Start
 * hides the two effects, a player's entry shows them and calls Dead, and Dead writes the radius,
 * copies and writes it again. The template is shared state: what Dead leaves in it is what later
 * copies start from.
 */
#include "effects/Trigger_explo.h"

#include <string>
#include <vector>

#include "effects/Explotion.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TemplateCopy.h"

namespace vr {

void Trigger_explo::Describe(TypeBuilder<Trigger_explo>& t) {
    t.Template("Exp", &Trigger_explo::Exp, "the blast template (with an Explotion) copied when the trap goes off");
    t.Template("Exp_Rend", &Trigger_explo::Exp_Rend, "the template of the blast's visible part, copied with it");
    t.Field("PacrSys_Fire", &Trigger_explo::PacrSys_Fire, "the fire effect at the trap, switched on when it goes off");
    t.Field("PacrSys_Exp", &Trigger_explo::PacrSys_Exp, "the explosion effect at the trap, switched on when it goes off");
    t.Op("Dead", &Trigger_explo::Dead);
    t.Check([](const Trigger_explo& trap, std::vector<std::string>& doubts) {
        const GameObject* blast = trap.Exp.TryGet();
        // An empty `Exp` passes without a doubt here; this check is only about a blast that lacks
        // its Explotion.
        if (blast && !blast->GetComponent<Explotion>())
            doubts.push_back("Exp has no Explotion: the trap's blast radius cannot be set");
    });
}

void Trigger_explo::Start() {
    PacrSys_Fire->SetActive(false);
    PacrSys_Exp->SetActive(false);
}

void Trigger_explo::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    PacrSys_Fire->SetActive(true);
    PacrSys_Exp->SetActive(true);
    // Dead is also registered as an operation of its own; called that way it makes the blast
    // without switching the effects on.
    Dead();
}

void Trigger_explo::Dead() {
    const GameObject& self = gameObject();
    // This has to come before the copy, which takes the radius from the template. With 5 in the
    // template, the copy gets 8 and the template ends at 2.5.
    SetTemplateRadius(kTrapRadius);
    CopyTemplate(*this, Exp, "Exp", self.position(), self.rotation());
    CopyTemplate(*this, Exp_Rend, "Exp_Rend", self.position(), self.rotation());
    SetTemplateRadius(kTemplateRadius);
}

void Trigger_explo::SetTemplateRadius(float radius) {
    GameObject* blast = Exp.TryGet();
    if (!blast) return;  // CopyTemplate says so
    if (auto* explotion = blast->GetComponent<Explotion>())
        explotion->Radius = radius;
    else
        LogOnce(*this, "Exp.Explotion",
                Component::Describe() + ": template 'Exp' has no Explotion; its blast radius is not set");
}

}  // namespace vr
