/*
 * Everything that costs the player health happens once in Start; after that each frame only moves
 * the rocket and draws a debug ray, and no contact is tested here.
 */
#include "vehicles/PVO_roket.h"

#include "missions/HeadUpDisplay.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "vehicles/RocketFlight.h"

namespace vr {

void PVO_roket::Describe(TypeBuilder<PVO_roket>& t) {
    t.Field("Speed", &PVO_roket::Speed, "flight speed along the rocket's forward axis, metres per second");
    t.Field("UI_HP", &PVO_roket::UI_HP, "set at start to the object tagged \"UI\", whose display loses one hit at launch");
}

void PVO_roket::Start() {
    // Removal is booked before the display is touched, so it stands even if DisplayOn throws on a
    // "UI" object without a display component.
    scene().Destroy(&gameObject(), 5);
    UI_HP = scene().FindWithTag("UI");
    if (HeadUpDisplay* hud = DisplayOn(UI_HP)) hud->HP_fall();
}

void PVO_roket::Update() {
    GameObject& self = gameObject();
    // At Speed 10 and a 0.02 s frame this is a 0.2 m step, about 50 m over the 5 s lifetime.
    FlyForward(self, Speed, engine().time.deltaTime);
    DrawRay(scene(), self.position(), self.forward() * 2.0f);
}

}  // namespace vr
