#pragma once
// A light: colour and intensity, switched on and off with the component's `enabled` flag.
// The renderer shades lit materials with up to 4 lights (the brightest when there are more) and
// a faint ambient term; unlit materials ignore lights.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Light : public Component {
    VR_COMPONENT(Light)
public:
    // Directional: parallel light along the object's forward axis (a sun). Point: from the
    // object's position, fading to nothing at `range`.
    enum class Type { Directional, Point };

    Type type = Type::Point;
    Color color;            // 0..1 per channel
    float intensity = 1;    // multiplies the colour; 0 is dark, 8 is a bright alarm flash
    float range = 10;       // point lights: metres to where the light has faded out

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vr
