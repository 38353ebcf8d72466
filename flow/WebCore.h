#pragma once
// Opens a web address from a menu button: OpenLink(link) hands `link` to the desktop's browser
// (the phone's, on a phone). Only http:// and https:// addresses are opened, handed to the opener
// as one argument and never through a shell; anything else is logged and left (App::OpenURL).

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class WebCore : public Component {
    VR_COMPONENT(WebCore)
public:
    void OpenLink(std::string link);
};

}  // namespace vr
