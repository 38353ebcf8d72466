/*
 * Counts Timer down each frame and asks the application to quit once it is negative; SetTimer_fuc
 * refills the count.
 */
#include "flow/TimeExit.h"

#include "platform/scene/Engine.h"

namespace vr {

void TimeExit::Describe(TypeBuilder<TimeExit>& t) {
    t.Field("Timer", &TimeExit::Timer, "frames left; the game quits once the count is below 0");
    t.Field("SetTimer", &TimeExit::SetTimer, "frames that SetTimer_fuc puts back into Timer");
    t.Op("SetTimer_fuc", &TimeExit::SetTimer_fuc);
}

int TimeExit::SetTimer_fuc() {
    Timer = SetTimer;
    return Timer;
}

void TimeExit::Update() {
    // A long frame costs more than one tick: 1.5 seconds takes 2 off Timer.
    Timer -= FrameTicks(engine().time.deltaTime);
    if (Timer < 0) {
        engine().app.Quit();
        engine().log.Write("Quit");
    }
}

}  // namespace vr
