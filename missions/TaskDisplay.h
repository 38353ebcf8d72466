#pragma once
// The mission briefing: shows the task pictures `w1` to `w11` one after another on the display
// `Disp_l`, each for SetTimer + 1 frames (a frame of 1.5 s counts 2, see FrameTicks), then
// switches on the helicopter's Animator (`AnimatorVerto`) and the camera's AudioSource
// (`SoundCamera`) and switches itself off. Runs only while `ON_Timer`. With the defaults the
// first picture comes after 11 frames and the end 11 frames after `w11`. A designer-set
// `ImageTrigger` skips pictures; one of 12 or more never reaches the end.

#include <array>

#include "platform/scene/Component.h"
#include "platform/render/Material.h"
#include "platform/scene/Registry.h"

namespace vr {

class MeshRenderer;

class TaskDisplay : public Component {
    VR_COMPONENT(TaskDisplay)
public:
    static constexpr int kPictures = 11;

    Ref<GameObject> Disp_l;         // the display (with a MeshRenderer)
    Ref<GameObject> AnimatorVerto;  // the helicopter whose Animator starts after the briefing
    Ref<GameObject> SoundCamera;    // the object whose AudioSource starts after the briefing
    int Timer = 10;                 // frames left before the next picture
    int SetTimer = 10;              // what Timer starts again at after each picture
    bool ON_Timer = true;           // the briefing runs only while true
    int ImageTrigger = 0;           // number of the picture shown last; 0: none yet
    Asset<Material> w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11;  // the pictures, in order

    void Start() override;
    void Update() override;

private:
    // The eleven picture slots, in order.
    static const std::array<Asset<Material> TaskDisplay::*, kPictures> kSlots;
    void Finish();

    Ref<MeshRenderer> mesh_w;  // the display's renderer, taken at start
};

}  // namespace vr
