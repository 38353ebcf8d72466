#pragma once
// A machine's crash. The machine is a target while its object is tagged "goal". On the first
// physics step in which a blast (an object tagged "Explotion") stays in contact with it, once
// only and in this order: `D1_destroy` and `D2_destroy` go, the fire `PacrSys_Fire` comes on,
// `triggerON` is set, the tag becomes "goal_crashed" (out of the bazooka's and the waypoints'
// reach, still a target of the bazooka's rockets), a rigid body of 200 kg falls under gravity,
// the bazooka (the object tagged "Bazuka") drops to idle (Status 0, Shoot false) with its screen
// (tagged "Bazuka_screen") on Search, every mesh of the machine turns to `explotionMaterial`, and
// the machine is removed 60 s later. The fire and the material are each guarded: a failure there
// is skipped and the rest goes on. Without a bazooka or a screen in the scene those steps are
// skipped; an empty part is skipped.

#include "platform/render/Material.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Collider;

class Exp_machine : public Component {
    VR_COMPONENT(Exp_machine)
public:
    bool _One_srabativonie = true;     // the crash has not happened yet (it happens once)
    Ref<GameObject> PacrSys_Fire;      // the fire effect, inactive until the crash
    Ref<GameObject> D1_destroy;        // a part removed at the crash
    Ref<GameObject> D2_destroy;        // another
    bool triggerON = false;            // set at the crash; not used
    Ref<GameObject> Bazuka;            // the object tagged "Bazuka", found at start
    Ref<GameObject> Bazuka_screen;     // the object tagged "Bazuka_screen", found at start
    Asset<Material> explotionMaterial; // the burnt look given to every mesh at the crash

    void Start() override;
    void OnTriggerStay(Collider& other) override;

private:
    void Crash();
};

}  // namespace vr
