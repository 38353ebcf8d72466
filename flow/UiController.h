#pragma once
// A plain operation for menu buttons: LoadScene(name) loads the scene `name`.

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class UiController : public Component {
    VR_COMPONENT(UiController)
public:
    void LoadScene(std::string name);
};

}  // namespace vr
