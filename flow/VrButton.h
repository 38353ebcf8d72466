#pragma once
// A gaze button of the menu scenes that loads a scene (or quits). It is a trigger volume on
// layer 11; the menu's gaze marker (an object tagged "VR_goal" that moves with the head's gaze)
// entering it starts a frame count and plays `ps`, leaving it resets the count and stops `ps`.
// Other tags are ignored.
//
// Each frame while the marker is in: `Timer` goes down by the frame time rounded up
// (FrameTicks); once it is below 0 the button fires (with the defaults in the 41st frame of
// uninterrupted gaze):
//   1. Timer = SetTimer
//   2. with ExitApp: the application is asked to quit, and nothing else
//   3. otherwise the 3D text on `Text` shows "Loading"
//   4. with backScene and a stored "LastScene": NameScene = that scene
//   5. with needScene and a stored "NeedScene": NameScene = that scene (applied last, so it wins)
//   6. the scene NameScene is requested
// The count goes on while the marker stays, so a button that does not leave the scene fires
// again every SetTimer + 1 frames. The reticle shows the count as its dwell arc.

#include <string>

#include "platform/scene/Component.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Registry.h"

namespace vr {

class VrButton : public Component {
    VR_COMPONENT(VrButton)
public:
    Ref<GameObject> Shere;       // the button's sphere in the content; the logic does not read it
    std::string NameScene;       // the scene loaded (replaced by a stored one with backScene / needScene)
    Ref<GameObject> Text;        // carries the 3D text that reads "Loading" when the button fires
    int Timer = 40;              // frames of gaze left until the button fires
    int SetTimer = 40;           // the count after firing and whenever the marker leaves
    bool ON_Timer = false;       // the marker is in the volume and the count runs
    bool ExitApp = false;        // firing quits the game instead of loading a scene
    bool backScene = false;      // firing loads the stored "LastScene", when there is one
    bool needScene = false;      // firing loads the stored "NeedScene", when there is one
    Ref<ParticleSystem> ps;      // plays while the marker is in the volume

    // NameScene = scene.
    void SetNameScene(std::string scene);
    // Timer = SetTimer; returns it. Nothing in the game calls it.
    int SetTimer_fuc();

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Update() override;

private:
    void Fire();
};

}  // namespace vr
