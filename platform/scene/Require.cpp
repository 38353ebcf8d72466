#include "platform/scene/Require.h"

namespace vr {

void ThrowMissing(const Component& self, const std::string& what, bool wasEmpty) {
    const std::string who = "'" + self.gameObject().Path() + "'";
    throw MissingReference(wasEmpty ? who + " has no " + what : who + ": its " + what + " was destroyed", wasEmpty);
}

}  // namespace vr
