/*
 * Finds the text of an object by walking its components in order and hands out the component's own
 * string, so writing to it changes the component.
 */
#include "platform/ui/TextAccess.h"

#include "platform/scene/GameObject.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/UiText.h"

namespace vr {

// The pointer must not be kept past the component's life.
std::string* FindText(GameObject& object) {
    for (const auto& c : object.components()) {
        if (auto* mesh = dynamic_cast<TextMesh*>(c.get())) return &mesh->text;
        if (auto* label = dynamic_cast<UiText*>(c.get())) return &label->text;
    }
    return nullptr;
}

std::string& TextOf(GameObject& object) {
    if (std::string* text = FindText(object)) return *text;
    throw MissingReference("'" + object.Path() + "' carries no text (a TextMesh or a UiText)");
}

}  // namespace vr
