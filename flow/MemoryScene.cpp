/*
 * Records the current scene's name at start, replacing the one stored before.
 */
#include "flow/MemoryScene.h"

#include "platform/scene/Engine.h"

namespace vr {

void MemoryScene::Describe(TypeBuilder<MemoryScene>&) {}

void MemoryScene::Start() { engine().settings().SetString("LastScene", scene().name()); }

}  // namespace vr
