#pragma once
// The general scene switcher of the menus and missions.
//
// - A trigger volume on its object sends the player on: on every physics step while a collider
//   whose object is tagged "Player" stays in it, the scene `NameScene` is requested (again on
//   each step until the scene is replaced).
// - Menu buttons call Load (through the loader scene "FirstLoad", remembering the choice under
//   "NeedScene"), LoadScene_ (straight to a scene) and LoadScenePassword (the main menu, for the
//   right password).
// - With `redirectToGuide`, a first start of the game (no stored "FirstStart") stores
//   "FirstStart" = 1 and opens the guide "UiGuide"; every later start stays. The key is written
//   before the load, so the guide is offered once per installation.
//
// The menu password is a stored setting, "MenuPassword" (string), never part of a scene file;
// without it the game's own password, kDefaultMenuPassword, counts.

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

// The password of the main menu when no "MenuPassword" is stored.
inline constexpr const char* kDefaultMenuPassword = "dorvin";

class LoadScene : public Component {
    VR_COMPONENT(LoadScene)
public:
    std::string NameScene;         // the scene loaded while the player stays in the volume
    bool redirectToGuide = false;  // true: offer the guide on the first start of the game

    // Stores `name` under "NeedScene" and loads the loader scene "FirstLoad".
    void Load(std::string name);
    // Loads the scene `name`.
    void LoadScene_(std::string name);
    // Loads "UiMenu" when the text on the first object tagged "goal_I" (a TextMesh or UiText)
    // equals the menu password exactly (case and blanks count). Otherwise, or without such an
    // object or text, nothing happens.
    void LoadScenePassword();

    void Start() override;
    void OnTriggerStay(Collider& other) override;
};

}  // namespace vr
