/*
 * Locks on a target in its sight, launches rockets while the lock holds, and shoots down
 * air-defence rockets in the same sight. OnTriggerStay takes the lock, Update fires once timer and
 * reload have both run out, and Off_bazuka returns to searching when the target leaves. Status 0
 * with Shoot false is a third state, idle, which no method here enters; Off_bazuka ends it.
 */
#include "vehicles/BAZUKA.h"

#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RequireComponent.h"
#include "platform/scene/TemplateCopy.h"
#include "vehicles/Bazuka_screen.h"
#include "vehicles/EnemyRoket.h"
#include "vehicles/RocketFlight.h"

namespace vr {

void BAZUKA::Describe(TypeBuilder<BAZUKA>& t) {
    t.Template("roket", &BAZUKA::roket, "the rocket template (a Roket) launched at each shot");
    t.Field("Shoot", &BAZUKA::Shoot, "firing is on: true while a target is locked");
    t.Field("timer", &BAZUKA::timer, "frames left before the next shot may leave");
    t.Field("setTimer", &BAZUKA::setTimer, "frames timer is reset to at each shot and on each return to searching");
    t.Field("reload", &BAZUKA::reload, "frames left of the reload; falls by 1 every frame");
    t.Field("setReload", &BAZUKA::setReload, "frames reload is reset to after each shot");
    t.Field("roket_dot", &BAZUKA::roket_dot, "the muzzle point: each rocket starts at its position and rotation");
    t.Field("Anim_Bazuka_screen", &BAZUKA::Anim_Bazuka_screen, "set at start to the object tagged \"Bazuka_screen\" (the screen)");
    t.Field("lazerBazuka", &BAZUKA::lazerBazuka, "the object holding the laser's particle effects, played at each rocket shot down");
    t.Field("Status", &BAZUKA::Status, "1: searching, a target in the sight takes the lock; 0: not searching. Set to 1 at start");
    t.Op("Off_bazuka", &BAZUKA::Off_bazuka);
    t.Op("SetTimer_fuc", &BAZUKA::SetTimer_fuc);
}

void BAZUKA::Start() {
    Status = 1;
    Anim_Bazuka_screen = scene().FindWithTag("Bazuka_screen");
}

Bazuka_screen* BAZUKA::screen() const {
    const GameObject* object = Anim_Bazuka_screen.TryGet();
    return object ? object->GetComponent<Bazuka_screen>() : nullptr;
}

void BAZUKA::Update() {
    // reload falls before the Shoot check, so a reload goes on while nothing is locked. It loses 1
    // per call, whereas timer loses what FrameTicks makes of the frame time.
    reload -= 1;
    if (!Shoot) return;
    timer -= static_cast<float>(FrameTicks(engine().time.deltaTime));
    Bazuka_screen* shownOn = screen();
    if (reload > 0 && shownOn) shownOn->_Off();
    // Both must be below 0. With setReload 100, reload is 0 after 100 more updates, so the next
    // shot can leave at the 101st at the earliest.
    if (timer < 0 && reload < 0) {
        reload = setReload;
        if (shownOn) shownOn->_Shot();
        const GameObject& muzzle = *roket_dot;
        CopyTemplate(*this, roket, "roket", muzzle.position(), muzzle.rotation());
        timer = setTimer;
    }
}

void BAZUKA::OnTriggerStay(Collider& other) {
    if (other.isTrigger) return;
    GameObject& object = other.gameObject();
    if (Status == 1 && object.tag == "goal") {
        Status = 0;
        Shoot = true;
        if (Bazuka_screen* s = screen()) s->_Target();
    }
    if (object.tag == "PvoRoket") ShootDown(object);
}

void BAZUKA::ShootDown(GameObject& rocket) {
    const GameObject& laser = *lazerBazuka;
    // The laser effects play before the rocket's component is looked up, so they show even when
    // nothing is shot down.
    for (ParticleSystem* effect : laser.GetComponentsInChildren<ParticleSystem>()) effect->Play();
    RequireComponent<ParticleSystem>(laser).Play();
    if (EnemyRoket* enemy = AirDefenceRocket(*this, rocket, "it is not shot down")) enemy->ExplotionRoket();
}

void BAZUKA::OnTriggerExit(Collider& other) {
    // The tag still has to be "goal": a machine crashed inside the sight leaves as "goal_crashed",
    // so its exit does not re-arm an idle bazooka.
    if (other.isTrigger || other.gameObject().tag != "goal") return;
    Off_bazuka();
}

void BAZUKA::Off_bazuka() {
    Shoot = false;
    Status = 1;
    timer = setTimer;
    if (Bazuka_screen* s = screen()) s->_Search();
}

float BAZUKA::SetTimer_fuc() {
    timer = setTimer;
    return timer;
}

}  // namespace vr
