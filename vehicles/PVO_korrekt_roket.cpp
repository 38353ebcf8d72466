/*
 * Delays homing by a frame countdown, then aims anew every frame. Update never refills Timer, so
 * homing goes on until SetTimer_fuc restarts the delay.
 */
#include "vehicles/PVO_korrekt_roket.h"

#include "platform/scene/Engine.h"

namespace vr {

void PVO_korrekt_roket::Describe(TypeBuilder<PVO_korrekt_roket>& t) {
    t.Field("goal", &PVO_korrekt_roket::goal, "set at start to the object tagged \"Lopasti\" (the rotor blades) that the rocket turns to");
    t.Field("Timer", &PVO_korrekt_roket::Timer, "frames left before the rocket starts turning to the rotor blades every frame");
    t.Field("SetTimer", &PVO_korrekt_roket::SetTimer, "frames SetTimer_fuc puts back into Timer");
    t.Op("SetTimer_fuc", &PVO_korrekt_roket::SetTimer_fuc);
}

void PVO_korrekt_roket::Start() { goal = scene().FindWithTag("Lopasti"); }

void PVO_korrekt_roket::Update() {
    Timer -= FrameTicks(engine().time.deltaTime);
    // Zero still waits: from 6, at one tick a frame, the sixth frame gives 0 and the seventh gives
    // -1, which lets the turn happen.
    if (Timer >= 0) return;
    if (const GameObject* target = goal.TryGet()) gameObject().LookAt(*target);
}

int PVO_korrekt_roket::SetTimer_fuc() {
    Timer = SetTimer;
    return Timer;
}

}  // namespace vr
