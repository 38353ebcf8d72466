/*
 * Looks up the needed component on the given object, then writes its text or switches it on; a
 * throw from RequireComponent passes to the caller.
 */
#include "missions/HudText.h"

#include "platform/view/Camera.h"
#include "platform/scene/RequireComponent.h"
#include "platform/render/TextMesh.h"

namespace vr {

void ShowText(const Ref<GameObject>& holder, std::string_view text) { RequireComponent<TextMesh>(*holder).text = text; }

void SwitchOnCamera(const Ref<GameObject>& holder) { RequireComponent<Camera>(*holder).SetEnabled(true); }

}  // namespace vr
