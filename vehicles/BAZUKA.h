#pragma once
// The player's bazooka (its object tagged "Bazuka" carries the sight, a trigger volume). A solid
// target tagged "goal" in the sight takes the lock while the bazooka is searching; while locked
// it launches copies of `roket` from the muzzle point `roket_dot` on a frame-counted cadence
// with a reload. Air-defence rockets (tag "PvoRoket") in the sight are shot down at once by the
// laser, in every state. The screen (the object tagged "Bazuka_screen") shows it all.
//
//     state       Status  Shoot  screen
//     Searching   1       false  Search
//     Locked      0       true   Target, then Off and Shot by the cadence
//     Idle        0       false  Search   (after a machine's crash, see Exp_machine)
//
// Contacts, on every physics step a collider stays in the sight (trigger volumes are ignored):
// a "goal" object locks (Searching only: Status 0, Shoot, _Target); a "PvoRoket" plays every
// particle effect of `lazerBazuka` and its tree, then its own once more, and calls the rocket's
// EnemyRoket.ExplotionRoket. A solid "goal" object leaving the sight releases the lock, whichever
// one took it: Searching again with `timer` back at `setTimer`, screen _Search.
//
// Cadence, every frame: `reload` goes down by exactly 1; while Shoot, `timer` goes down by the
// frame's whole ticks (FrameTicks), the screen shows Off while reload > 0, and once timer < 0
// and reload < 0 a rocket leaves: reload = setReload, _Shot, the copy at the muzzle, timer =
// setTimer. With the defaults the first rocket leaves in the 11th frame of a lock and then one
// every 21 frames (max(setTimer, setReload) + 1). `reload` keeps falling while idle; only a shot
// resets it. A lock taken in a physics step counts in the same frame's update.
//
// Without a screen the weapon works the same and shows nothing. An empty `roket` is logged once
// and the cadence goes on. Per frame: a few float operations; no allocation.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Bazuka_screen;
class Collider;

class BAZUKA : public Component {
    VR_COMPONENT(BAZUKA)
public:
    Ref<GameObject> roket;               // the rocket template launched at each shot (a Roket)
    bool Shoot = false;                  // firing is on (locked)
    float timer = 10;                    // frames left before the next shot may leave
    float setTimer = 10;                 // what timer is reset to
    float reload = 20;                   // frames left of the reload
    float setReload = 20;                // what reload is reset to after each shot
    Ref<GameObject> roket_dot;           // the muzzle point: each rocket starts at its position and rotation
    Ref<GameObject> Anim_Bazuka_screen;  // the object tagged "Bazuka_screen", found at start
    Ref<GameObject> lazerBazuka;         // the laser's particle effects
    int Status = 0;                      // 1: searching, a lock may be taken; 0: not searching. 1 at start

    // Back to searching: Shoot false, Status 1, timer = setTimer, screen _Search (the checkpoint).
    void Off_bazuka();
    // timer = setTimer; returns it (for designers' events).
    float SetTimer_fuc();
    // The screen found at start, or null when the scene has none.
    Bazuka_screen* screen() const;

    void Start() override;
    void Update() override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void ShootDown(GameObject& rocket);
};

}  // namespace vr
