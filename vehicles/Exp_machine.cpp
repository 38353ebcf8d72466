/*
 * Turns contact with a blast into a single crash of the machine. Start looks up the bazooka and
 * its screen by tag and keeps the references, OnTriggerStay filters the contacts, and Crash makes
 * all the changes in one call. The bazooka is idled by writing its fields directly, so Off_bazuka,
 * which would start a new search, is not involved.
 */
#include "vehicles/Exp_machine.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "vehicles/BAZUKA.h"
#include "vehicles/Bazuka_screen.h"

namespace vr {

void Exp_machine::Describe(TypeBuilder<Exp_machine>& t) {
    t.Field("_One_srabativonie", &Exp_machine::_One_srabativonie, "true until the crash; the crash happens once");
    t.Field("PacrSys_Fire", &Exp_machine::PacrSys_Fire, "the fire effect, switched off at start and on at the crash");
    t.Field("D1_destroy", &Exp_machine::D1_destroy, "a part of the machine removed at the crash; may be empty");
    t.Field("D2_destroy", &Exp_machine::D2_destroy, "another part removed at the crash; may be empty");
    t.Field("triggerON", &Exp_machine::triggerON, "set to true at the crash; not used");
    t.Field("Bazuka", &Exp_machine::Bazuka, "set at start to the object tagged \"Bazuka\", whose BAZUKA goes idle at the crash");
    t.Field("Bazuka_screen", &Exp_machine::Bazuka_screen, "set at start to the object tagged \"Bazuka_screen\", which shows Search at the crash");
    t.Field("explotionMaterial", &Exp_machine::explotionMaterial, "the burnt material given to every mesh of the machine at the crash");
}

// The guarded steps: a missing fire effect leaves the rest of the crash to run.
static void SetFireActive(const Ref<GameObject>& fire, bool active) {
    if (GameObject* effect = fire.TryGet()) effect->SetActive(active);
}

void Exp_machine::Start() {
    SetFireActive(PacrSys_Fire, false);
    Bazuka = scene().FindWithTag("Bazuka");
    Bazuka_screen = scene().FindWithTag("Bazuka_screen");
}

void Exp_machine::OnTriggerStay(Collider& other) {
    // Contact repeats on every physics step, so without the flag one lingering blast would run
    // Crash again and again.
    if (other.gameObject().tag == "Explotion" && _One_srabativonie) Crash();
}

void Exp_machine::Crash() {
    GameObject& self = gameObject();
    scene().Destroy(D1_destroy.TryGet());
    scene().Destroy(D2_destroy.TryGet());
    SetFireActive(PacrSys_Fire, true);
    triggerON = true;
    // With this tag the wreck's exit from the sight no longer counts as a "goal" leaving, so it
    // cannot release the bazooka idled below.
    self.tag = "goal_crashed";
    Rigidbody* body = self.GetComponent<Rigidbody>();
    // A body the machine already has is reused and its settings are overwritten below.
    if (!body) body = self.AddComponent<Rigidbody>();
    body->useGravity = true;
    // A kinematic body is not moved by gravity, so useGravity alone would not make the machine
    // fall.
    body->isKinematic = false;
    body->mass = 200;
    _One_srabativonie = false;
    if (const GameObject* weapon = Bazuka.TryGet())
        if (auto* bazooka = weapon->GetComponent<BAZUKA>()) {
            // Both fields matter: with Status at 1 the bazooka could take a new lock at once, and
            // with Shoot true it would keep firing.
            bazooka->Status = 0;
            bazooka->Shoot = false;
        }
    if (const GameObject* screen = Bazuka_screen.TryGet())
        if (auto* shown = screen->GetComponent<vr::Bazuka_screen>()) shown->_Search();
    // Guarded too: without a burnt material the machine keeps its look.
    if (explotionMaterial)
        for (MeshRenderer* mesh : self.GetComponentsInChildren<MeshRenderer>()) mesh->SetMaterial(explotionMaterial);
    scene().Destroy(&self, 60);
}

}  // namespace vr
