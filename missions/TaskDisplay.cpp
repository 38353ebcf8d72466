/*
 * Plays a timed picture sequence and then hands over to the helicopter and the sound. Start takes
 * the renderer, Update counts frames and moves ImageTrigger on by one per expiry, and Finish runs
 * when that number passes the last picture. ImageTrigger is both the progress counter and, less
 * one, the index into kSlots.
 */
#include "missions/TaskDisplay.h"

#include <string>

#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

const std::array<Asset<Material> TaskDisplay::*, TaskDisplay::kPictures> TaskDisplay::kSlots = {
    &TaskDisplay::w1, &TaskDisplay::w2, &TaskDisplay::w3, &TaskDisplay::w4, &TaskDisplay::w5, &TaskDisplay::w6,
    &TaskDisplay::w7, &TaskDisplay::w8, &TaskDisplay::w9, &TaskDisplay::w10, &TaskDisplay::w11};

void TaskDisplay::Describe(TypeBuilder<TaskDisplay>& t) {
    t.Field("Disp_l", &TaskDisplay::Disp_l, "the display object whose MeshRenderer shows the pictures");
    t.Field("AnimatorVerto", &TaskDisplay::AnimatorVerto, "the helicopter whose Animator is switched on after the briefing");
    t.Field("SoundCamera", &TaskDisplay::SoundCamera, "the object whose AudioSource is switched on after the briefing");
    t.Field("Timer", &TaskDisplay::Timer, "frames left before the next picture");
    t.Field("SetTimer", &TaskDisplay::SetTimer, "frames Timer starts again at after each picture; a picture stays SetTimer + 1 frames");
    t.Field("ON_Timer", &TaskDisplay::ON_Timer, "the briefing runs only while true");
    t.Field("ImageTrigger", &TaskDisplay::ImageTrigger, "number of the picture shown last (1 to 11); 0: none yet");
    for (size_t i = 0; i < kSlots.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        t.Field("w" + n, kSlots[i], "task picture " + n + " of 11 (a material), in showing order");
    }
}

void TaskDisplay::Start() { mesh_w = &RequireComponent<MeshRenderer>(*Disp_l); }

void TaskDisplay::Update() {
    // While false the countdown stands still, and it resumes from the same Timer value when set
    // again.
    if (!ON_Timer) return;
    Timer -= FrameTicks(engine().time.deltaTime);
    if (Timer >= 0) return;
    Timer = SetTimer;
    ++ImageTrigger;
    // The number counts from 1 and the table from 0: ImageTrigger 1 shows w1 from kSlots[0], 11
    // shows w11, and 12 ends the briefing.
    if (ImageTrigger >= 1 && ImageTrigger <= kPictures) mesh_w->SetMaterial(this->*kSlots[ImageTrigger - 1]);
    else if (ImageTrigger == kPictures + 1) Finish();
}

void TaskDisplay::Finish() {
    // Already showing after a full run; it matters when ImageTrigger starts at 11, where the first
    // expiry comes straight here.
    mesh_w->SetMaterial(w11);
    RequireComponent<Animator>(*AnimatorVerto).SetEnabled(true);
    RequireComponent<AudioSource>(*SoundCamera).SetEnabled(true);
    SetEnabled(false);
}

}  // namespace vr
