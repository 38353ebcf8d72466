#include "platform/base/Handle.h"

#include <vector>

namespace vr::handles {

namespace {
using detail::Slot;
// Never destroyed: an object that lives in a static of its own (a tool's engine, say) may be
// released after the statics made after it are gone.
std::vector<Slot>& Slots() {
    static auto* slots = new std::vector<Slot>;
    return *slots;
}
std::vector<uint32_t>& FreeList() {
    static auto* free = new std::vector<uint32_t>;
    return *free;
}
size_t g_live = 0;
}  // namespace

Handle Acquire(Object* object) {
    auto& slots = Slots();
    auto& free = FreeList();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
        detail::g_table = {slots.data(), slots.size()};
    }
    slots[index].object = object;
    ++g_live;
    return Handle{index + 1, slots[index].generation};
}

void Release(Handle handle) {
    if (handle.empty()) return;
    auto& slots = Slots();
    Slot& s = slots[handle.slot - 1];
    if (s.generation != handle.generation) return;
    s.object = nullptr;
    // Generation 0 is never handed out, so a wrapped counter cannot look like "none".
    if (++s.generation == 0) s.generation = 1;
    FreeList().push_back(handle.slot - 1);
    --g_live;
}

size_t LiveCount() { return g_live; }

}  // namespace vr::handles
