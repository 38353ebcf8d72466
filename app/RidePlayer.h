#pragma once
// The test player on a helicopter ride: with a bazooka in the scene (a BAZUKA, usually on the
// head camera) it turns the head so that the bazooka's sight covers what matters, at a human turn
// rate, as a person in the viewer would:
//   1. an air-defence rocket coming at the helicopter (tagged "PvoRoket", nearer than 80 m and
//      flying toward the bazooka), the nearest first, so that the sight shoots it down;
//   2. otherwise a machine (tagged "goal"), the one it is on while it lasts, else the nearest,
//      aimed ahead of where it drives by the time the bazooka's rocket needs to get there.
// It touches nothing but the head. Without a bazooka, or with nothing to aim at, it leaves the
// head to the target player (Autoplay.h).

#include "platform/base/Handle.h"
#include "platform/base/Math.h"

namespace vr {

class BAZUKA;
class Engine;
class GameObject;
class Scene;

class RidePlayer {
public:
    // One frame's input. True when it turned the head (it had a rocket or a machine to aim at).
    bool Frame(Engine& engine, GameObject& head, float turnRate);

    static constexpr float kThreatRange = 80;  // metres: rockets farther away are left for later

private:
    GameObject* Threat(const Scene& scene, const Vec3& sight) const;
    GameObject* Machine(const Scene& scene, const Vec3& sight);
    // Where to aim on `machine` so that a rocket of `rocketSpeed` leaving `sight` meets it.
    Vec3 Lead(const GameObject& machine, const Vec3& sight, float rocketSpeed, double now);

    Ref<GameObject> machine_;  // the machine aimed at
    Vec3 lastSeen_{0};         // where it was at `lastTime_`
    double lastTime_ = -1;
};

}  // namespace vr
