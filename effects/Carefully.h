#pragma once
// An alarm: a lamp with a siren (`light`, an object with a Light and an AudioSource). Quiet it
// shines white with the siren off. Once `On_Carefully` is set (by Carefully_activate, when the
// player enters a volume) it blinks: `Timer` counts frames down (FrameTicks, so a frame of more
// than a second counts as 2 or more) and each time it falls below 0 the lamp turns red, the
// siren is switched on, the intensity flips between 8 and 1 (to 1 when it is exactly 8, else to
// 8), `Timer` starts again at `SetTimer` and the blink is counted. At the `Off_Carefully_timer`th
// blink the alarm goes quiet again (Standart_stage); the intensity keeps its last blink's value.
//
// With the defaults the first blink comes in the alarm's 6th frame (the frame it was switched on
// counts as the first), then one every 6 frames; after the 30th (frame 180) it is quiet. An
// `Off_Carefully_timer` of 0 or less never ends. A quiet alarm set off again starts at 0 blinks.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Carefully : public Component {
    VR_COMPONENT(Carefully)
public:
    bool On_Carefully = false;     // the alarm is running
    int On_Carefully_timer = 0;    // blinks made in the current alarm
    int Off_Carefully_timer = 30;  // blinks after which the alarm ends
    int Timer = 5;                 // frames to the next blink
    int SetTimer = 5;              // what Timer starts again at after each blink
    Ref<GameObject> light;         // the lamp (Light) and its siren (AudioSource)

    // Intensities the lamp flips between.
    static constexpr float kBright = 8;
    static constexpr float kDim = 1;

    void Start() override;
    void Update() override;

    // The quiet state: siren off, not running, 0 blinks, white lamp (intensity untouched).
    void Standart_stage();
    // Timer = SetTimer; returns it.
    int SetTimer_fuc();

private:
    void Blink();
};

}  // namespace vr
