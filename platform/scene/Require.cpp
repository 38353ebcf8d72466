/*
 * Builds the text that tells a reference never set from one whose target was destroyed, then
 * throws it.
 */
#include "platform/scene/Require.h"

#include <fmt/format.h>

namespace vr {

void ThrowMissing(const Component& self, const std::string& what, bool wasEmpty) {
    const std::string path = self.gameObject().Path();
    throw MissingReference(wasEmpty ? fmt::format("'{}' has no {}", path, what) : fmt::format("'{}': its {} was destroyed", path, what),
                           wasEmpty);
}

}  // namespace vr
