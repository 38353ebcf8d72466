#pragma once
// The gaze marker at the centre of view: a small ring drawn in both eyes at the depth of what the
// gaze ray meets (the nearest drawn object straight ahead, or `defaultDistance`), always the same
// size to the eye, over everything else. Put it on the head camera's object.
//
// Progress: a dwell countdown shows as a filled arc. Game code sets it every frame it dwells;
// in a frame where nothing sets it, it empties:
//
//     camera->GetComponent<GazeReticle>()->SetProgress(1 - timer / setTimer);
//
// The depth eases towards new hits quickly (about 0.1 s) but a miss never hides the ring: it
// stays drawn at the last depth easing back to `defaultDistance`, so fast head turns neither
// flicker nor lose it.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class GazeReticle : public Component {
    VR_COMPONENT(GazeReticle)
public:
    Color color{1, 1, 1, 0.9f};
    Color progressColor{0.3f, 0.9f, 1, 1};
    float size = 1.6f;             // degrees of view across the ring
    float defaultDistance = 2;     // metres, when the gaze meets nothing
    float maxDistance = 30;        // metres looked through for a hit

    // 0..1 for this frame.
    void SetProgress(float value);
    // What is shown this frame (0 when nothing set it).
    float progress() const { return progress_; }
    // The depth the ring is drawn at (metres, eased).
    float distance() const { return distance_; }

    // Called once per frame at drawing time with the distance hit (or < 0 for none). Eases the
    // depth and empties the progress when nothing set it since the last call.
    void EndFrame(float hitDistance, float dt);

    void OnEnable() override;
    void OnDisable() override;

private:
    float progress_ = 0;
    bool setThisFrame_ = false;
    float distance_ = -1;
};

}  // namespace vr
