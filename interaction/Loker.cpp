/*
 * Compares offered codes with the one the lock needs and sets off the effects of a match.
 * OfferBackPack feeds a hand's entries to Check one by one, and Check decides and acts in the same
 * call.
 */
#include "interaction/Loker.h"

#include "platform/scene/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void Loker::Describe(TypeBuilder<Loker>& t) {
    t.Field("needKey", &Loker::needKey, "the code that opens the lock (exact, case-sensitive)");
    t.Field("events", &Loker::events, "fired each time the lock accepts a code");
    t.Field("onReplaceMaterial", &Loker::onReplaceMaterial, "whether accepting a code puts replaceMaterial on the lock's renderer");
    t.Field("replaceMaterial", &Loker::replaceMaterial, "the lock's material once opened");
    t.Op("Check", &Loker::Check);
}

bool Loker::Check(const std::string& key) {
    if (key != needKey) return false;
    if (onReplaceMaterial) {
        // A missing MeshRenderer throws here, before the events fire, so such a lock does not run
        // them while onReplaceMaterial is on.
        RequireComponent<MeshRenderer>(gameObject()).SetMaterial(replaceMaterial);
    }
    events.Fire();
    return true;
}

std::optional<std::string> OfferBackPack(Loker& lock, const BackPack& backPack) {
    // By index and by copy: the lock's events may append to this very backpack.
    for (size_t i = 0; i < backPack.items.size(); ++i) {
        std::string entry = backPack.items[i];
        // Stopping at the first match keeps duplicates from firing the lock twice in one offer:
        // with needKey "B3" and entries "Null", "B3", "B3", the third is not offered.
        if (lock.Check(entry)) return entry;
    }
    return std::nullopt;
}

}  // namespace vr
