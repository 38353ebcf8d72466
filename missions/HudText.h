#pragma once
// The texts of the head-up display and the end screens: each is a 3D text on a designer-set
// object, rewritten whole.

#include <string_view>

#include "platform/scene/GameObject.h"
#include "platform/base/Handle.h"

namespace vr {

// Sets the TextMesh on `holder` to `text`. Throws MissingReference when the object is not set,
// destroyed, or carries no TextMesh (the caller's operation stops there).
void ShowText(const Ref<GameObject>& holder, std::string_view text);

// Switches on the Camera on `holder`; throws MissingReference the same way.
void SwitchOnCamera(const Ref<GameObject>& holder);

}  // namespace vr
