#pragma once
// A lock (on an item tagged "Loker", with a MeshRenderer). It accepts the one code `needKey`:
// each accepted code fires its designer-bound events (open a door, start a stage) and, with
// `onReplaceMaterial`, shows `replaceMaterial`. It keeps no open state, so every accepted call
// repeats the effects.

#include <optional>
#include <string>

#include "interaction/BackPack.h"
#include "platform/scene/Component.h"
#include "platform/render/Material.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneEvent.h"

namespace vr {

class Loker : public Component {
    VR_COMPONENT(Loker)
public:
    std::string needKey;              // the code that opens the lock (exact, case-sensitive)
    SceneEvent events;                // fired each time the lock accepts a code
    bool onReplaceMaterial = false;   // whether accepting a code swaps the material
    Asset<Material> replaceMaterial;  // the look after opening

    // True, with the effects above, when `key` is `needKey`; otherwise nothing happens.
    bool Check(const std::string& key);
};

// Offers the entries of `backPack` to `lock` in order until one is accepted; returns that entry.
// Events that add to the backpack while it is offered are safe (and their entries are offered too).
std::optional<std::string> OfferBackPack(Loker& lock, const BackPack& backPack);

}  // namespace vr
