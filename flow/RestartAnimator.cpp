#include "flow/RestartAnimator.h"

#include <exception>

#include "platform/animation/Animator.h"
#include "platform/scene/GameObject.h"

namespace vr {

void RestartAnimator::Describe(TypeBuilder<RestartAnimator>&) {}

void RestartAnimator::Start() {
    try {
        Animator* animator = gameObject().GetComponent<Animator>();
        if (!animator) return;
        animator->SetEnabled(true);
        animator->Play("Open");
    } catch (const std::exception&) {
        // An opening that cannot play leaves the door as the content placed it.
    }
}

}  // namespace vr
