#pragma once
// Copies of the templates that components hold in their fields (a rocket's blast, a launcher's
// rocket), and the one-time log line for a designer's mistake that would otherwise repeat.
//
//     CopyTemplate(*this, Exp, "Exp", self.position(), self.rotation());
//     // an empty Exp: "Roket on 'Rocket': template 'Exp' is not set; no copy made" (once)
//
// A template left empty is a content mistake that the game survives: no copy is made, the log
// says so once for each component and field, and the caller goes on with its other steps.
// Register such fields with TypeBuilder::Template so that `validate` warns about them too.
// May be called from any hook.

#include <string_view>

#include "platform/base/Handle.h"
#include "platform/base/Math.h"

namespace vr {

class Component;
class GameObject;

// Copies `original` (the template in `owner`'s field `field`) with its whole tree at `position`
// and `rotation` (world), as Scene::Instantiate does, and returns the copy. An empty or
// destroyed template makes no copy and returns null; the first time for this component and
// field, one log line names the component, its object and the field.
GameObject* CopyTemplate(Component& owner, const Ref<GameObject>& original, std::string_view field,
                         const Vec3& position, const Quat& rotation);

// Writes `line` to the engine log the first time `owner` reports `key`; later reports of the same
// key by the same component write nothing. For mistakes in the content found on a per-frame or
// per-contact path ("say it once"). Costs a set look-up (and one string) per call.
void LogOnce(const Component& owner, std::string_view key, std::string_view line);

}  // namespace vr
