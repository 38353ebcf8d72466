#pragma once
// The visible fireball of a blast: drives three shader properties of its own renderer's
// material (a private copy) for 5 s, then removes its object. Every frame:
//   "_ChannelFactor" = (a, b, c, 0): three sines of game time / `loopduration`, each a third of
//                      a period after the other, mapped to 0.5 x + 0.25 and divided by their sum
//   "_Range"         = (`ramptime`, 0.2, 0, 0), growing by 1 a second
//   "_ClipRange"     = `alphatime`, falling by 0.5 a second (1 to about -1.5 over the life)
// The object needs a MeshRenderer (with the "fireball" shader, see docs/scene-format.md); without
// one the fireball only counts its time (logged once).
//
// `loopduration` must be above 0: at 0 the colours are not finite (validate warns).

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class MeshRenderer;

class ExploAnim : public Component {
    VR_COMPONENT(ExploAnim)
public:
    float ramptime = 0;      // seconds; grows by the frame time
    float alphatime = 1;     // shrinks by half the frame time
    float loopduration = 0;  // seconds per colour cycle; designers set it above 0

    // Seconds the fireball lives from its start.
    static constexpr float kLifetime = 5;

    void Start() override;
    void Update() override;

private:
    Ref<MeshRenderer> renderer_;
};

}  // namespace vr
