#pragma once
// What the rockets share: the flight along their own forward axis and the display they cost
// health on.

#include "platform/scene/GameObject.h"

namespace vr {

class HeadUpDisplay;

// Moves `rocket` by `speed` x `dt` along its own forward axis: a turned rocket flies where it
// points. No physics; the colliders follow at the next physics step.
inline void FlyForward(GameObject& rocket, float speed, float dt) { rocket.Translate(kForward * (speed * dt), true); }

// The head-up display (`_UI`) on `display` (the object tagged "UI"), or null when the object is
// not set or gone. Throws MissingReference when the object carries no `_UI`.
HeadUpDisplay* DisplayOn(const Ref<GameObject>& display);

}  // namespace vr
