/*
 * Flight, turn and explosion run on separate triggers: Update moves the rocket every frame, a
 * scheduled call turns it once, and a trigger contact sets off the blast. No state flag links
 * them, so flight goes on unchanged after the explosion until the object is removed.
 */
#include "vehicles/RoketNPC.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RequireComponent.h"
#include "platform/scene/TemplateCopy.h"
#include "vehicles/RocketFlight.h"

namespace vr {

void RoketNPC::Describe(TypeBuilder<RoketNPC>& t) {
    t.Field("Speed", &RoketNPC::Speed, "flight speed along the rocket's forward axis, metres per second");
    t.Field("rayDistance", &RoketNPC::rayDistance, "not used");
    t.Template("explotion", &RoketNPC::explotion, "the blast template copied where the rocket explodes");
    t.Template("explotionDeathZone", &RoketNPC::explotionDeathZone, "the deadly zone template (a DeathZone) copied at the same place");
    t.Field("player", &RoketNPC::player, "set at start to the object tagged \"Player\", which the rocket turns to face after 1 s");
    t.Op("SetDerection", &RoketNPC::SetDerection);
    t.Op("ExplotionRoket", &RoketNPC::ExplotionRoket);
}

void RoketNPC::Start() { StartTurningRocket(*this, player, "Player"); }

void RoketNPC::Update() { FlyForward(gameObject(), Speed, engine().time.deltaTime); }

// The player's position is read now, not at start: at Speed 10 the rocket has flown about 10 m
// straight by then, and later movement of the player is not followed.
void RoketNPC::SetDerection() { TurnToTarget(gameObject(), player); }

void RoketNPC::OnTriggerEnter(Collider& other) {
    if (other.isTrigger) return;
    const std::string& tag = other.gameObject().tag;
    if (tag == "Untagged" || tag == "Collision") ExplotionRoket();
}

void RoketNPC::ExplotionRoket() {
    GameObject& self = gameObject();
    const Vec3 at = self.position();
    const Quat facing = self.rotation();
    CopyTemplate(*this, explotion, "explotion", at, facing);
    CopyTemplate(*this, explotionDeathZone, "explotionDeathZone", at, facing);
    RequireComponent<AudioSource>(self).SetEnabled(true);
    // Nothing else here records that the rocket has exploded; with this collider left on, another
    // solid contact during the 2 s tail would make a second blast and zone.
    RequireComponent<BoxCollider>(self).SetEnabled(false);
    // The delay keeps the AudioSource alive to be heard. The removal booked at start still holds,
    // so an explosion at 9 s leaves a tail of only 1 s.
    scene().Destroy(&self, 2);
}

}  // namespace vr
