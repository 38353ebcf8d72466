#include "platform/ui/CanvasGroup.h"

namespace vr {

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha);
    t.Field("interactable", &CanvasGroup::interactable);
}

}  // namespace vr
