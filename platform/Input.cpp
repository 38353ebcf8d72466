/*
 * Key events queue up until BeginFrame publishes them for one frame.
 */
#include "platform/Input.h"

namespace vr {

void Input::Press(std::string_view key) { nextPressed_.emplace(key); }
void Input::Release(std::string_view key) { nextReleased_.emplace(key); }

void Input::BeginFrame() {
    pressed_ = std::move(nextPressed_);
    released_ = std::move(nextReleased_);
    nextPressed_.clear();
    nextReleased_.clear();
    // Presses go in before releases, so a tap within one frame ends up not held.
    for (const auto& k : pressed_) held_.insert(k);
    for (const auto& k : released_) held_.erase(k);
}

}  // namespace vr
