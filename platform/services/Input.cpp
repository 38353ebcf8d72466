/*
 * Press and Release record changes that last until BeginFrame, while a key stays held until its
 * Release.
 */
#include "platform/services/Input.h"

namespace vr {

void Input::Press(std::string_view key) {
    pressed_.emplace(key);
    held_.emplace(key);
}

void Input::Release(std::string_view key) {
    released_.emplace(key);
    held_.erase(std::string(key));
}

void Input::BeginFrame() {
    pressed_.clear();
    released_.clear();
}

}  // namespace vr
