#pragma once
// The gaze gun: fires by itself while the head camera's ray rests on a target.
//
// Every frame a ray from the camera tagged "MainCamera" along its forward axis, 30 units, layer
// 11 only. On an object tagged "goal" or "goalAnother" the muzzle effect plays and the countdown
// `targetTimeShot` runs down by the frame time; at 0 or below it is reset to the period and one
// shot hits the object. The countdown is shared by all targets and keeps its value while the
// gaze is elsewhere: a shot comes after every `reTime` seconds of gaze on targets in total.
// Sky and objects off layer 11 change nothing; another layer-11 object turns the light off
// (unless the shot still sounds).
//
// A shot damages, in this order, the Swat, HpMachine, DestructibleObject (always 100),
// EnemyMob, SmartZombie and Zombie on the hit collider's object, then plays the shot sound if
// it is not still playing. A failure in any step abandons the rest of that shot, silently.
//
// Per frame: one ray cast and, on a target, a walk over the muzzle effect's tree; no allocation
// once the effect lists have grown.

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class AudioSource;
class Light;
class ParticleSystem;

class Weapon : public Component {
    VR_COMPONENT(Weapon)
public:
    float targetTimeShot = 1;   // the countdown to the next shot, seconds; its designer value is the period
    float shotDamage = 10;      // to enemies and machines, per shot
    Ref<GameObject> psShot;     // the muzzle effect: its particle effects and first light, children included
    Asset<AudioClip> audioShot; // the shot sound

    // Resets the countdown to the period and fires one shot (content may call it by name).
    void timerEnded();
    // Switches the fire effect off (content may call it by name).
    void StopEffect();

    // The period (the designer's countdown), set at start.
    float period() const { return reTime; }
    // The target collider last hit by the gaze; not cleared when the gaze leaves.
    Collider* lastTarget() const { return target.TryGet(); }

    void Start() override;
    void Update() override;

private:
    void FireEffectOn(bool stage);
    void Shot();
    // Fills `prs` and `fireLight` from the muzzle effect's tree as it stands now.
    void FindFireEffect();

    float reTime = 1;
    Ref<Collider> target;
    Ref<AudioSource> audioManager;
    Ref<GameObject> camera;
    std::vector<ParticleSystem*> prs;  // refilled on each use; only read within that call
    Light* fireLight = nullptr;        // the same
    float rayDistance = 30;
};

}  // namespace vr
