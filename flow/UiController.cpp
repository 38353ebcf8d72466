/*
 * Passes the caller's scene name straight to the engine and keeps no state.
 */
#include "flow/UiController.h"

#include "platform/scene/Engine.h"

namespace vr {

void UiController::Describe(TypeBuilder<UiController>& t) { t.Op("LoadScene", &UiController::LoadScene); }

void UiController::LoadScene(std::string name) { engine().LoadScene(name); }

}  // namespace vr
