#pragma once
// The text shown on an object, whichever kind of text it carries: a 3D text (TextMesh) or a label
// of the screen overlay (UiText). Menus use both, and the game code that writes "Loading" on a
// button or reads a typed password does not care which the content chose.
//
//     TextOf(*button->Text) = "Loading";
//
// The first TextMesh or UiText among the object's own components counts (not its children's).
// No allocation; callable from any hook.

#include <string>

namespace vr {

class GameObject;

// The text on `object`, or null when it carries neither a TextMesh nor a UiText.
std::string* FindText(GameObject& object);
// The same; throws MissingReference naming the object when it carries no text.
std::string& TextOf(GameObject& object);

}  // namespace vr
