/*
 * Switches `onObj` on once, in Start; after that the component does nothing more.
 */
#include "effects/AnimExplosionOn.h"

#include "platform/scene/GameObject.h"

namespace vr {

void AnimExplosionOn::Describe(TypeBuilder<AnimExplosionOn>& t) {
    t.Field("onObj", &AnimExplosionOn::onObj, "the object switched on when the component starts");
}

void AnimExplosionOn::Start() { onObj->SetActive(true); }

}  // namespace vr
