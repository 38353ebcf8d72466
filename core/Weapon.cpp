/*
 * Fires a gun by gaze: Update casts the ray, switches the muzzle effect by what it hits and runs
 * the countdown that leads to Shot. The collider found is kept in a member, which is how Shot
 * learns what to strike. Effect and shot each run in their own TryStep, so a failing effect does
 * not hold up the countdown.
 */
#include "core/Weapon.h"

#include "core/Damage.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Physics.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Require.h"
#include "platform/view/Gaze.h"

namespace vr {

namespace {
// A fixed 100 breaks any destructible object (health 99) with one shot, whatever the gun's damage.
const FixedDamage kShotFixed[] = {{"DestructibleObject", 100}};
const DamageRule kShotRule{{}, kShotFixed};
}  // namespace

void Weapon::Describe(TypeBuilder<Weapon>& t) {
    t.Field("targetTimeShot", &Weapon::targetTimeShot, "seconds of gaze on a target before each shot; its designer value is the period between shots");
    t.Field("shotDamage", &Weapon::shotDamage, "health an enemy or machine loses per shot (destructible objects always take 100)");
    t.Field("psShot", &Weapon::psShot, "the muzzle effect: its particle effects and first light, children included, flash at each shot").Required();
    t.Field("audioShot", &Weapon::audioShot, "the shot sound");
    t.Op("timerEnded", &Weapon::timerEnded);
    t.Op("StopEffect", &Weapon::StopEffect);
    t.Op("FireEffectOn", &Weapon::FireEffectOn);
    t.Op("Shot", &Weapon::Shot);
}

void Weapon::Start() {
    // Saved before Update starts wearing the countdown down; every later reset and the progress
    // fraction depend on this value.
    reTime = targetTimeShot;
    audioManager = gameObject().GetComponent<AudioSource>();
    if (!audioManager.alive()) throw MissingReference("the gun '" + gameObject().name + "' has no AudioSource", true);
    audioManager->clip = audioShot;
    camera = scene().FindWithTag("MainCamera");
}

void Weapon::Update() {
    const GameObject* head = camera.TryGet();
    if (!head) throw MissingReference("the gun has no head camera (an object tagged \"MainCamera\")", camera.empty());
    RaycastHit hit;
    if (!CastGaze(*head, hit, rayDistance)) return;
    const std::string& tag = hit.gameObject->tag;
    if (tag == "goal" || tag == "goalAnother") {
        target = hit.collider;
        FireEffectOn(true);
        targetTimeShot -= engine().time.deltaTime;
        // Runs from 0 towards 1: with a period of 2 s and 0.5 s left it is 1 - 0.5 / 2 = 0.75. On
        // the firing frame it can pass 1, as the countdown may already be negative.
        ShowGazeProgress(*head, 1 - targetTimeShot / reTime);
        if (targetTimeShot <= 0) {
            // Reset ahead of the shot, so a failed shot also waits a full period. The overshoot is
            // dropped: a countdown that ended at -0.02 still restarts at exactly reTime.
            targetTimeShot = reTime;
            Shot();
        }
    } else {
        FireEffectOn(false);
    }
}

// Needs no gaze at the moment of the call: the shot goes to the collider the gaze last found.
void Weapon::timerEnded() {
    targetTimeShot = reTime;
    Shot();
}

void Weapon::StopEffect() { FireEffectOn(false); }

// Visits a parent before its children, so the light kept is the first in that order. An inactive
// object is skipped together with everything below it.
static void CollectFireEffect(const GameObject& object, std::vector<ParticleSystem*>& prs, Light*& light) {
    if (!object.activeInHierarchy()) return;
    for (const auto& c : object.components()) {
        if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) prs.push_back(ps);
        else if (auto* l = dynamic_cast<Light*>(c.get()); l && !light) light = l;
    }
    for (const GameObject* child : object.children()) CollectFireEffect(*child, prs, light);
}

// Gathered anew for each use because the lists hold plain pointers, which would dangle if part of
// the effect were destroyed between frames.
void Weapon::FindFireEffect() {
    prs.clear();
    fireLight = nullptr;
    CollectFireEffect(*psShot, prs, fireLight);
}

void Weapon::FireEffectOn(bool stage) {
    // A broken muzzle effect leaves the gun working without it.
    TryStep([&] {
        FindFireEffect();
        if (stage) {
            // The light is switched inside the loop, so an effect without particle systems leaves
            // it untouched.
            for (ParticleSystem* ps : prs) {
                ps->Play();
                if (!fireLight) throw MissingReference("the muzzle effect has no Light");
                fireLight->SetEnabled(true);
            }
        } else {
            // The flash stays while the shot sounds.
            if (audioManager->isPlaying()) return;
            // Only the light goes off here; the particle systems get no stop call.
            for (size_t i = 0; i < prs.size(); ++i) {
                if (!fireLight) throw MissingReference("the muzzle effect has no Light");
                fireLight->SetEnabled(false);
            }
        }
    });
}

void Weapon::Shot() {
    // One failed shot costs only itself; the next is tried as usual.
    TryStep([&] {
        HitObject(target->gameObject(), shotDamage, kShotRule);
        // A shot that falls while the last one still sounds does its damage silently and does not
        // restart the clip.
        if (!audioManager->isPlaying()) {
            audioManager->clip = audioShot;
            audioManager->Play();
        }
    });
}

}  // namespace vr
