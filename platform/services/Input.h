#pragma once
// Keyboard state of the frame. Keys are named as SDL names them ("Escape", "Space", "A", "Return",
// "Left"). `play` feeds it from the keyboard, `sim` from its script, both at the input moment of
// the frame; a press or release counts in that frame and is cleared when the next frame begins.

#include <set>
#include <string>
#include <string_view>

namespace vr {

class Input {
public:
    void Press(std::string_view key);
    void Release(std::string_view key);
    // True in the frame in which `key` was released.
    bool GetKeyUp(std::string_view key) const { return released_.count(std::string(key)) > 0; }
    bool GetKeyDown(std::string_view key) const { return pressed_.count(std::string(key)) > 0; }
    bool GetKey(std::string_view key) const { return held_.count(std::string(key)) > 0; }
    // Called by the engine when a frame starts: forgets the last frame's presses and releases.
    void BeginFrame();

private:
    std::set<std::string> held_, pressed_, released_;
};

}  // namespace vr
