#pragma once
// A scene's look: the sky gradient behind everything, the distance fog, and the two-colour
// ambient light (from the sky above, from the ground below) that lit surfaces get besides the
// scene's lights. Read from the scene file's "settings": {"render": {...}} when the scene is
// ready (docs/scene-format.md, "Render settings").
//
//     "render": {"sky": {"top": [0.22, 0.38, 0.62], "horizon": [0.75, 0.72, 0.62], "bottom": [0.3, 0.28, 0.25]},
//                "fog": {"start": 25, "end": 110},
//                "ambient": {"sky": [0.42, 0.45, 0.52], "ground": [0.26, 0.22, 0.18]}}
//
// A scene without them looks as it always did: the camera's background colour, no fog, a faint
// grey ambient.

#include "platform/base/Math.h"

namespace vr {

class Scene;

struct SceneLook {
    // Sky: a gradient by the height of the view direction, drawn where no surface is.
    bool sky = false;
    Color skyTop{0.22f, 0.38f, 0.62f, 1};
    Color skyHorizon{0.75f, 0.72f, 0.62f, 1};
    Color skyBottom{0.30f, 0.28f, 0.25f, 1};
    // How brightly the sky glows around the sun (the first directional light), 0..4.
    float sunGlow = 0.5f;
    // Fog: surfaces fade linearly into `fogColor` from `fogStart` to `fogEnd` metres from the eye.
    bool fog = false;
    Color fogColor{0.75f, 0.72f, 0.62f, 1};  // without a colour: the sky's horizon
    float fogStart = 30, fogEnd = 150;
    // Ambient light of lit surfaces: `ambientSky` on faces turned up, `ambientGround` on faces
    // turned down, blended between.
    Color ambientSky{0.35f, 0.35f, 0.38f, 1};
    Color ambientGround{0.35f, 0.35f, 0.38f, 1};

    // The look of `scene`. A wrong value writes one log line naming its key
    // ("settings/render/fog/end") and keeps the default.
    static SceneLook Read(const Scene& scene);
};

}  // namespace vr
