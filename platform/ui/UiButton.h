#pragma once
// A menu button pressed by the gaze alone, for menu operations (choosing a level, a mission, a
// colour, a page): while the head camera's gaze ray (Gaze.h: layer 11, up to `gazeDistance`
// metres) rests on a collider of this object or of one of its children for `dwellTime` seconds,
// `onClick` fires once. The gaze must then leave before the button can fire again, so resting on
// a toggle does not flip it back and forth. For the same reason a button that lies under the gaze
// when it first runs (the head still resting where the last scene left it) waits for the gaze to
// leave before it counts.
//
// While the gaze rests on it the reticle shows the dwell as its arc, and the button's face (the
// first MeshRenderer on the object or below it) takes `highlightColor`; the face gets its own
// colour back when the gaze leaves, the button is switched off or `interactable` goes false.
//
// The gaze is tested once per frame in Update (one ray, no allocation); a frame of dt seconds
// adds dt to the dwell. The game's own gaze buttons that load scenes (VrButton) count frames of
// the menu's gaze marker instead; both kinds live side by side in a menu.
//
//     {"type": "UiButton", "fields": {"dwellTime": 1, "onClick": [
//         {"target": "Menu", "component": "Difficulty", "call": "SetDifficulty", "arg": 0.3}]}}

#include "platform/scene/Component.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneEvent.h"

namespace vr {

class UiButton : public Component {
    VR_COMPONENT(UiButton)
public:
    SceneEvent onClick;                         // fired when the button is pressed
    float dwellTime = 1;                        // seconds of gaze that press it (0: the first gazed frame)
    float gazeDistance = 30;                    // metres the gaze ray looks for it
    bool interactable = true;                   // false: the gaze is ignored and nothing fires
    Color highlightColor{1, 0.8f, 0.3f, 1};     // the face's colour while gazed at

    // Fires `onClick` now, as a completed dwell does (scene events and scripts may call it).
    void Press();

    // Times the button fired since the scene started (the test player watches this).
    int presses() const { return presses_; }
    // True in frames in which the gaze rests on the button.
    bool gazed() const { return gazed_; }
    // Seconds of the current dwell (0 when not gazed, or after a press until the gaze leaves).
    float dwell() const { return dwell_; }
    // True while the gaze rests on it but must leave first (after a press, or from the start).
    bool waitingForLeave() const { return waitForLeave_; }

    void Update() override;
    void OnDisable() override;

private:
    bool GazeRests();
    void Highlight(bool on);

    Ref<GameObject> head_;  // the head camera, found again when it goes
    Ref<MeshRenderer> face_;
    Color faceColor_;
    bool highlighted_ = false;
    bool gazed_ = false;
    bool waitForLeave_ = false;
    bool looked_ = false;  // the gaze has been tested once
    float dwell_ = 0;
    int presses_ = 0;
};

}  // namespace vr
