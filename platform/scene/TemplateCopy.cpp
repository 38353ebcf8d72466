#include "platform/scene/TemplateCopy.h"

#include <set>
#include <string>
#include <utility>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace vr {

namespace {

// What LogOnce has said, by component handle (handles are never reused with the same
// generation, so a new component starts with nothing said) and key. Lives for the whole run.
struct SaidOnce {
    std::set<std::pair<std::pair<uint32_t, uint32_t>, std::string>, std::less<>> said;
};

}  // namespace

void LogOnce(const Component& owner, std::string_view key, std::string_view line) {
    const Handle h = owner.handle();
    auto& said = owner.engine().Keep<SaidOnce>().said;
    if (said.emplace(std::make_pair(h.slot, h.generation), std::string(key)).second) owner.engine().log.Write(line);
}

GameObject* CopyTemplate(Component& owner, const Ref<GameObject>& original, std::string_view field,
                         const Vec3& position, const Quat& rotation) {
    if (const GameObject* t = original.TryGet()) return owner.scene().Instantiate(*t, position, rotation);
    const char* why = original.empty() ? "is not set" : "was destroyed";
    LogOnce(owner, field,
            owner.Describe() + ": template '" + std::string(field) + "' " + why + "; no copy made");
    return nullptr;
}

}  // namespace vr
