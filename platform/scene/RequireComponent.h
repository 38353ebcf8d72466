#pragma once
// The part a game component expects on an object of the content, or the error that names it:
//
//     RequireComponent<MeshRenderer>(gameObject()).SetMaterial(theEnd);
//     // throws MissingReference "'Bomb1' has no MeshRenderer" when the content lacks it
//
// The engine logs the error at the hook boundary, so the operation stops at the step that needs
// the part and the steps before it keep their effect. One search of the object's components; no
// allocation unless it throws.

#include <string>

#include "platform/scene/GameObject.h"

namespace vr {

template <typename T>
T& RequireComponent(const GameObject& object) {
    T* found = object.GetComponent<T>();
    if (!found) throw MissingReference("'" + object.Path() + "' has no " + T::kTypeName);
    return *found;
}

}  // namespace vr
