#pragma once
// The table of the game's component types. Call once before loading content.

namespace vr {
class Registry;
void RegisterGameComponents(Registry& registry);
}  // namespace vr
