/*
 * Makes OpenLink callable by name and passes the link on unchanged, leaving the checks to
 * App::OpenURL.
 */
#include "flow/WebCore.h"

#include "platform/scene/Engine.h"

namespace vr {

void WebCore::Describe(TypeBuilder<WebCore>& t) { t.Op("OpenLink", &WebCore::OpenLink); }

void WebCore::OpenLink(std::string link) { engine().app.OpenURL(link); }

}  // namespace vr
