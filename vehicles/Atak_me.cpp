/*
 * Launches copies of a rocket template at random intervals while a target is inside the trigger
 * volume. OnTriggerStay and OnTriggerExit switch the state, Update does the countdown and the
 * launch, and they work together through Shoot, Timer and Status. Start has to come first: Status
 * is 0 until then, and OnTriggerStay engages only at 1.
 */
#include "vehicles/Atak_me.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/TemplateCopy.h"

namespace vr {

void Atak_me::Describe(TypeBuilder<Atak_me>& t) {
    t.Template("roket_ATAK", &Atak_me::roket_ATAK, "the rocket template launched from the attacker's position and rotation");
    t.Field("Shoot", &Atak_me::Shoot, "firing is on: true while engaged");
    t.Field("Timer", &Atak_me::Timer, "seconds left before the next launch; runs only while engaged");
    t.Field("SetTimer_rand", &Atak_me::SetTimer_rand, "upper bound of the random delay between launches, seconds; the lower bound is 1");
    t.Field("target_num", &Atak_me::target_num, "not used");
    t.Field("Status", &Atak_me::Status, "1: waiting for the player or the helicopter; 0: engaged. Set to 1 at start");
    t.Op("SetTimer_fuc", &Atak_me::SetTimer_fuc);
    t.Op("Random_shoot_time", &Atak_me::Random_shoot_time);
}

void Atak_me::Start() { Status = 1; }

void Atak_me::OnTriggerStay(Collider& other) {
    if (Status != 1) return;
    const std::string& tag = other.gameObject().tag;
    if (tag == "Player" || tag == "goal_I") {
        Status = 0;
        Shoot = true;
    }
}

void Atak_me::OnTriggerExit(Collider& other) {
    const std::string& tag = other.gameObject().tag;
    if (tag != "goal_I" && tag != "Player") return;
    Shoot = false;
    Timer = Random_shoot_time();
    Status = 1;
}

void Atak_me::Update() {
    if (!Shoot) return;
    Timer -= engine().time.deltaTime;
    // A launch needs a value below 0, so a Timer of exactly 0 waits one more frame. With 0.01 s
    // left, a frame of 1/60 s gives about -0.007 and launches.
    if (Timer >= 0) return;
    const GameObject& self = gameObject();
    CopyTemplate(*this, roket_ATAK, "roket_ATAK", self.position(), self.rotation());
    Timer = Random_shoot_time();
}

float Atak_me::Random_shoot_time() { return engine().random.Range(1.0f, SetTimer_rand); }

float Atak_me::SetTimer_fuc() {
    Timer = Random_shoot_time();
    return Timer;
}

}  // namespace vr
