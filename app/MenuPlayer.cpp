/*
 * Works through a queue of menu choices, each parsed from text, by turning the head camera toward
 * the matching button until a press is detected. A choice has two stages: finding the button,
 * which is retried each frame, and resting on it, with the counters noted at the start serving as
 * the baseline for detecting the press. An index marks the current choice and an empty button
 * reference means it has not been found yet. Frame must be called once per frame, since a timed
 * button is judged by how its count changes between calls.
 */
#include "app/MenuPlayer.h"

#include <cstdlib>
#include <sstream>

#include "app/Autoplay.h"
#include "flow/VrButton.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/view/Gaze.h"
#include "platform/ui/UiButton.h"
#include "progress/AchievementView.h"

namespace vr {

std::string MenuChoice::Describe() const {
    switch (kind) {
        case Kind::Difficulty: return "difficulty " + value;
        case Kind::Mission: return "mission " + value;
        case Kind::Button: return "button " + value;
    }
    return value;
}

// The menu's level named `name` as the achievements name it ("Insane": 0.3).
static bool LevelByName(const std::string& name, float& level) {
    // Maps each number to its name and compares, so the level names themselves stay defined in one
    // place.
    for (const char* number : {"1", "0.7", "0.6", "0.3", "0.1"})
        if (name == AchievementLevelName(number)) {
            level = std::strtof(number, nullptr);
            return true;
        }
    return false;
}

bool ParseMenuChoice(const std::string& text, MenuChoice& out, std::string& error) {
    std::istringstream words(text);
    std::string kind, value, extra;
    // Exactly two words are accepted: a third one fails the line, so "button Main Menu" is
    // refused.
    if (!(words >> kind >> value) || (words >> extra)) {
        error = "a choice is 'difficulty VALUE', 'mission SCENE' or 'button NAME', not '" + text + "'";
        return false;
    }
    out.value = value;
    if (kind == "difficulty") {
        out.kind = MenuChoice::Kind::Difficulty;
        char* end = nullptr;
        out.level = std::strtof(value.c_str(), &end);
        // A full number leaves end at the terminator. "Insane" does not and is looked up by name;
        // "0.3x" fails both ways. On failure the output has already been partly written.
        if (*end != '\0' && !LevelByName(value, out.level)) {
            error = "'" + value + "' is not a difficulty (a number such as 0.3, or Low, Normal, High, Insane, Incredible)";
            return false;
        }
    } else if (kind == "mission") {
        out.kind = MenuChoice::Kind::Mission;
    } else if (kind == "button") {
        out.kind = MenuChoice::Kind::Button;
    } else {
        error = "a choice is 'difficulty VALUE', 'mission SCENE' or 'button NAME', not '" + text + "'";
        return false;
    }
    return true;
}

void MenuPlayer::Add(std::vector<MenuChoice> choices) {
    for (auto& c : choices) choices_.push_back(std::move(c));
}

std::vector<MenuChoice> MenuPlayer::pending() const {
    return {choices_.begin() + static_cast<std::ptrdiff_t>(next_), choices_.end()};
}

// True when one of the button's bindings calls `component`.`op` with `arg`.
template <typename Arg>
static bool Calls(const UiButton& button, const char* component, const char* op, const Arg& arg) {
    for (const SceneEventBinding& b : button.onClick.bindings) {
        if (b.isActivation || !b.op || b.component != component || b.op->name != op) continue;
        // The stored argument must have exactly the type asked for, and a float must be equal to
        // the last bit, so the level has to round to the same float as the one in the binding.
        if (const Arg* given = std::get_if<Arg>(&b.arg); given && *given == arg) return true;
    }
    return false;
}

GameObject* MenuPlayer::FindButton(Engine& engine, const MenuChoice& choice) const {
    Scene& scene = engine.scene();
    if (choice.kind == MenuChoice::Kind::Button) {
        GameObject* object = scene.Find(choice.value);
        // A button asked for by name is returned even if it is not interactable, unlike one found
        // by its action.
        return object && (object->GetComponent<UiButton>() || object->GetComponent<VrButton>()) ? object : nullptr;
    }
    for (UiButton* b : scene.FindObjectsOfType<UiButton>()) {
        const bool match = choice.kind == MenuChoice::Kind::Difficulty
                               ? Calls(*b, "Difficulty", "SetDifficulty", choice.level)
                               : Calls(*b, "LoadScene", "Load", choice.value) ||
                                     Calls(*b, "LoadScene", "LoadScene_", choice.value) ||
                                     Calls(*b, "UiController", "LoadScene", choice.value);
        if (match && b->interactable) return &b->gameObject();
    }
    // Searched after the UiButtons, so a UiButton that loads the scene takes precedence.
    if (choice.kind == MenuChoice::Kind::Mission)
        for (VrButton* b : scene.FindObjectsOfType<VrButton>())
            if (b->NameScene == choice.value) return &b->gameObject();
    return nullptr;
}

// The counts are read before the gaze rests on the button, so earlier presses are not taken for
// this choice.
void MenuPlayer::Begin(GameObject& button) {
    button_ = &button;
    if (auto* ui = button.GetComponent<UiButton>()) pressesAtStart_ = ui->presses();
    if (auto* vr = button.GetComponent<VrButton>()) lastTimer_ = vr->Timer;
}

bool MenuPlayer::Pressed(Engine& engine) {
    GameObject* button = button_.TryGet();
    if (!button) return true;  // its scene was replaced: the press loaded the next one
    if (auto* ui = button->GetComponent<UiButton>()) return ui->presses() != pressesAtStart_;
    if (auto* vr = button->GetComponent<VrButton>()) {
        // A higher count than last frame marks the restart after firing: going from 2 to 1 is
        // still counting, while going from 1 to 3 means it fired. A quit request also counts, as
        // no later frame may come to show the restart.
        const bool fired = (vr->ON_Timer && vr->Timer > lastTimer_) || engine.app.quitRequested();
        // Updated after the comparison, so the next call measures against this frame.
        lastTimer_ = vr->Timer;
        return fired;
    }
    return true;
}

void MenuPlayer::Frame(Engine& engine, float turnRate) {
    if (!busy()) return;
    // A completed press moves on at once, and the next choice's button is sought in the same
    // frame.
    if (!button_.empty() && Pressed(engine)) {
        ++next_;
        button_.reset();
        if (!busy()) return;
    }
    if (button_.empty()) {
        GameObject* button = FindButton(engine, choices_[next_]);
        if (!button) return;  // not in this scene (yet)
        Begin(*button);
    }
    GameObject* head = FindHeadCamera(engine.scene());
    GameObject* button = button_.TryGet();
    if (!head || !button) return;
    const float step = turnRate * engine.time.deltaTime;
    // A button that waits for the gaze to leave (just pressed, or under the gaze from its start):
    // look up off it first.
    if (const auto* ui = button->GetComponent<UiButton>(); ui && ui->waitingForLeave()) {
        // Adding the up vector to a level gaze aims 45 degrees upward. Repeated each frame, it
        // keeps raising the aim until the button stops waiting.
        TurnHeadToward(*head, head->forward() + Vec3(0, 1, 0), step);
        return;
    }
    const auto* collider = button->GetComponent<Collider>();
    // Without a collider in the physics world there are no bounds to centre on, so the object's
    // origin is used.
    const Vec3 aim = collider && collider->inWorld() ? collider->bounds().center() : button->position();
    TurnHeadToward(*head, aim - head->position(), step);
}

}  // namespace vr
