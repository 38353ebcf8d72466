#pragma once
// The test player's hand on the menus: it presses gaze buttons that a sim script names, one
// after another, as a person wearing the viewer would. For each choice it waits until the
// scene shows a matching button, turns the head camera toward it at a human rate (120 degrees
// per second), rests on it until it is pressed, then goes on to the next choice.
//
//     frame 0  choose difficulty 0.3, mission ActionScene
//     time 30  choose button Menu
//
// A choice names a button by what it does or by its name:
//   difficulty VALUE   a UiButton whose click calls Difficulty.SetDifficulty(VALUE); VALUE is a
//                      number or a level's name (Low 1, Normal 0.7, High 0.6, Insane 0.3,
//                      Incredible 0.1)
//   mission SCENE      a UiButton whose click calls LoadScene.Load(SCENE) (or LoadScene_, or
//                      UiController.LoadScene), else a VrButton whose NameScene is SCENE
//   button NAME        the active object NAME (name or path) carrying a UiButton or a VrButton
// A UiButton counts as pressed when its press count goes up; a VrButton (counted by the menu's
// gaze marker, a child of the head camera) when it fires: its count starts over while the
// marker stays, or its scene is replaced. While it has a choice to make it turns the head
// every frame; with none it leaves the head alone. Nothing else of the game is touched. A choice
// still open at the end of a run fails it (SimScript::Finish).

#include <string>
#include <vector>

#include "platform/base/Handle.h"

namespace vr {

class Component;
class Engine;
class GameObject;

struct MenuChoice {
    enum class Kind { Difficulty, Mission, Button } kind = Kind::Button;
    std::string value;  // the level as written (a number or a name), the scene, or the object name
    float level = 0;    // Difficulty: the value as a number
    int line = 0;       // the script line that asked for it (0 when none)
    std::string Describe() const;
};

// Reads "difficulty 0.3" (or "difficulty Insane") / "mission ActionScene" / "button Menu"; false
// with `error` otherwise.
bool ParseMenuChoice(const std::string& text, MenuChoice& out, std::string& error);

class MenuPlayer {
public:
    void Add(std::vector<MenuChoice> choices);
    // One frame's input: finds, turns toward and rests on the current choice's button.
    void Frame(Engine& engine, float turnRate = 120);
    bool busy() const { return next_ < choices_.size(); }
    // The choices not pressed yet, in order (for messages and tests).
    std::vector<MenuChoice> pending() const;
    // True once the current choice's button has been found (the head is turning to it or resting).
    bool foundCurrent() const { return busy() && !button_.empty(); }

private:
    GameObject* FindButton(Engine& engine, const MenuChoice& choice) const;
    bool Pressed(Engine& engine);
    void Begin(GameObject& button);

    std::vector<MenuChoice> choices_;
    size_t next_ = 0;
    Ref<GameObject> button_;       // the button of the current choice, once found
    int pressesAtStart_ = 0;       // a UiButton's press count when the choice began
    int lastTimer_ = 0;            // a VrButton's count seen last frame
};

}  // namespace vr
