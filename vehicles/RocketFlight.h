#pragma once
// What the rockets share: the flight along their own forward axis and the display they cost
// health on.

#include <string_view>

#include "platform/scene/GameObject.h"

namespace vr {

class Component;
class EnemyRoket;
class HeadUpDisplay;

// Moves `rocket` by `speed` x `dt` along its own forward axis: a turned rocket flies where it
// points. No physics; the colliders follow at the next physics step.
inline void FlyForward(GameObject& rocket, float speed, float dt) { rocket.Translate(kForward * (speed * dt), true); }

// The start of a rocket that turns once to its target (RoketNPC, EnemyRoket): its object goes
// 10 s from now, `target` becomes the object tagged `tag` (or none), and the rocket's own
// "SetDerection" is scheduled 1 s from now.
void StartTurningRocket(Component& rocket, Ref<GameObject>& target, std::string_view tag);
// The turn: `rocket` faces `target`'s position; without a target it keeps its course.
void TurnToTarget(GameObject& rocket, const Ref<GameObject>& target);

// The head-up display (`_UI`) on `display` (the object tagged "UI"), or null when the object is
// not set or gone. Throws MissingReference when the object carries no `_UI`.
HeadUpDisplay* DisplayOn(const Ref<GameObject>& display);

// The EnemyRoket of an object tagged "PvoRoket" that `who` met, or null (said once in the log for
// `who`: "... is tagged "PvoRoket" but carries no EnemyRoket; <consequence>") when the content
// tagged something else. Rockets already going are not met again.
EnemyRoket* AirDefenceRocket(const Component& who, const GameObject& object, std::string_view consequence);

}  // namespace vr
