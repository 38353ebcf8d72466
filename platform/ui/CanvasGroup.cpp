/*
 * Registers the two fields by name; the fading itself happens in CanvasAlpha, which multiplies
 * live groups up the parents.
 */
#include "platform/ui/CanvasGroup.h"

namespace vr {

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha, "multiplies the overlay widgets on its object and below: 0 invisible, 1 as they are");
    t.Field("interactable", &CanvasGroup::interactable, "kept for the content; gaze buttons do not read it");
}

}  // namespace vr
