/*
 * Each frame moves the rocket first and then casts a ray from the new position; a suitable hit
 * leads to Dead, which leaves the two blast copies and removes the object. The 20 s removal booked
 * in Start runs independently of this.
 */
#include "vehicles/Roket.h"

#include <algorithm>

#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "platform/scene/TemplateCopy.h"
#include "vehicles/RocketFlight.h"

namespace vr {

void Roket::Describe(TypeBuilder<Roket>& t) {
    t.Field("Speed", &Roket::Speed, "flight speed along the rocket's forward axis, metres per second");
    t.Template("Exp", &Roket::Exp, "the blast template copied where the rocket dies");
    t.Template("Exp_Rend", &Roket::Exp_Rend, "the blast's visible part, copied at the same place right after Exp");
    t.Field("rayDistance", &Roket::rayDistance, "length of the look-ahead ray cast each frame from the new position, metres");
    t.Field("tagsExplotionRocket", &Roket::tagsExplotionRocket, "tags of the solid objects the rocket explodes on; empty: it never explodes");
    t.Op("Dead", &Roket::Dead);
}

void Roket::Start() { scene().Destroy(&gameObject(), 20); }

void Roket::Update() {
    GameObject& self = gameObject();
    FlyForward(self, Speed, engine().time.deltaTime);
    // Read after the move, so the ray starts where the rocket now is. With rayDistance 2 and 0.02
    // s frames, rays of successive frames join up to a Speed of 100, which advances 2 m per frame.
    const Vec3 from = self.position();
    const Vec3 ahead = self.forward();
    DrawRay(scene(), from, ahead * 2.0f);
    RaycastHit hit;
    // `hit` is read only past this line, once the ray has met something.
    if (!Raycast(scene(), from, ahead, hit, rayDistance)) return;
    if (hit.collider->isTrigger) return;
    const std::string& tag = hit.gameObject->tag;
    if (std::find(tagsExplotionRocket.begin(), tagsExplotionRocket.end(), tag) != tagsExplotionRocket.end()) Dead();
}

void Roket::Dead() {
    GameObject& self = gameObject();
    // Dead can also be called as an Op, so this check keeps a second call from leaving another
    // pair of blasts.
    if (self.destroying()) return;
    const Vec3 at = self.position();
    const Quat facing = self.rotation();
    CopyTemplate(*this, Exp, "Exp", at, facing);
    CopyTemplate(*this, Exp_Rend, "Exp_Rend", at, facing);
    scene().Destroy(&self);
}

}  // namespace vr
