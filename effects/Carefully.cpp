/*
 * Runs a blinking alarm as a small state machine held in public fields. Another component raises
 * `On_Carefully`; Update then counts down and calls Blink, which counts the blinks and falls back
 * to Standart_stage at the last one. Start passes through the same quiet state, so an alarm marked
 * as running in the content is silenced first.
 */
#include "effects/Carefully.h"

#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/render/Light.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RequireComponent.h"
#include "platform/scene/Scheduler.h"
#include "platform/scene/TemplateCopy.h"

namespace vr {

void Carefully::Describe(TypeBuilder<Carefully>& t) {
    t.Field("On_Carefully", &Carefully::On_Carefully, "true while the alarm runs (set by Carefully_activate)");
    t.Field("On_Carefully_timer", &Carefully::On_Carefully_timer, "blinks made in the current alarm");
    t.Field("Off_Carefully_timer", &Carefully::Off_Carefully_timer, "blinks after which the alarm ends; 0 or less: it never ends");
    t.Field("Timer", &Carefully::Timer, "frames to the next blink while the alarm runs");
    t.Field("SetTimer", &Carefully::SetTimer, "what Timer starts again at after each blink, frames");
    t.Field("light", &Carefully::light, "the lamp: an object with a Light and an AudioSource (the siren)");
    t.Op("Standart_stage", &Carefully::Standart_stage);
    t.Op("SetTimer_fuc", &Carefully::SetTimer_fuc);
    t.Check([](const Carefully& alarm, std::vector<std::string>& doubts) {
        const GameObject* lamp = alarm.light.TryGet();
        if (!lamp)
            doubts.push_back("light is not set: the alarm cannot blink");
        else if (!lamp->GetComponent<Light>() || !lamp->GetComponent<AudioSource>())
            doubts.push_back("light needs a Light and an AudioSource (the siren)");
    });
}

void Carefully::Start() { Standart_stage(); }

void Carefully::Update() {
    if (!On_Carefully) return;
    Timer -= FrameTicks(engine().time.deltaTime);
    // Zero still waits: from 5, at one tick a frame, the timer goes 4, 3, 2, 1, 0 and blinks at
    // -1.
    if (Timer >= 0) return;
    // A lamp missing from the content would fail every frame from now on: say it once.
    try {
        // When the lamp is missing, Blink fails before it resets `Timer`, so it is tried again
        // every frame; only the message is limited to one.
        Blink();
    } catch (const MissingReference& e) {
        LogOnce(*this, "Update", DescribeHookError(*this, "Update", e));
    }
}

void Carefully::Blink() {
    GameObject& lamp = *light;
    Light& bulb = RequireComponent<Light>(lamp);
    bulb.color = Color{1, 0, 0, 1};
    RequireComponent<AudioSource>(lamp).SetEnabled(true);
    // The exact comparison works because the blinks store only these two constants. A lamp
    // starting at 3 goes 8, 1, 8 and so on, and ends 30 blinks at 1; one starting at 8 ends at 8.
    bulb.intensity = bulb.intensity == kBright ? kDim : kBright;
    SetTimer_fuc();
    ++On_Carefully_timer;
    // Quieting comes last, as it undoes the red colour and the siren set above.
    if (On_Carefully_timer == Off_Carefully_timer) Standart_stage();
}

void Carefully::Standart_stage() {
    GameObject& lamp = *light;
    // The siren is found before the flag is cleared, so without one the alarm's state stays as it
    // was.
    RequireComponent<AudioSource>(lamp).SetEnabled(false);
    On_Carefully = false;
    On_Carefully_timer = 0;
    RequireComponent<Light>(lamp).color = Color{1, 1, 1, 1};
}

int Carefully::SetTimer_fuc() {
    Timer = SetTimer;
    return Timer;
}

}  // namespace vr
