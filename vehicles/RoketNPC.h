#pragma once
// An enemy rocket aimed at the player on foot: flies straight ahead at `Speed`; 1 s after it
// starts ("SetDerection", scheduled by name) it turns once to face the player (the object tagged
// "Player", found at start) and flies on that way. When a solid collider (not a trigger volume)
// tagged "Untagged" or "Collision" enters its trigger volume it explodes (ExplotionRoket): a copy
// of `explotion` and of `explotionDeathZone` at its position and rotation, its own AudioSource
// switched on (the blast sound plays on enabling), its own BoxCollider switched off so that
// nothing more reaches it, and its object removed 2 s later; it keeps flying meanwhile. The
// player and targets ("goal") do not set it off. Whatever happens, its object goes 10 s after
// it starts, tail or not. Without a player it keeps its course.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Collider;

class RoketNPC : public Component {
    VR_COMPONENT(RoketNPC)
public:
    float Speed = 10;                  // metres per second along its forward axis
    float rayDistance = 2;             // not used
    Ref<GameObject> explotion;         // the blast template made on contact
    Ref<GameObject> explotionDeathZone;  // the deadly zone made at the same place (a DeathZone)
    Ref<GameObject> player;            // the object tagged "Player", found at start

    // Turns the rocket's forward axis toward the player's position.
    void SetDerection();
    // The blast, the zone, the sound on, the box collider off, the object gone 2 s later.
    void ExplotionRoket();

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vr
