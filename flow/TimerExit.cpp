/*
 * Counts down to a quit request, and can be paused without losing the count.
 */
#include "flow/TimerExit.h"

#include "platform/scene/Engine.h"

namespace vr {

void TimerExit::Describe(TypeBuilder<TimerExit>& t) {
    t.Field("Timer", &TimerExit::Timer, "frames left; the game quits once the count is below 0");
    t.Field("ON_Timer", &TimerExit::ON_Timer, "false: the count stands still");
}

void TimerExit::Update() {
    // Leaves before the quit test too, so a Timer already below 0 requests nothing while switched
    // off.
    if (!ON_Timer) return;
    Timer -= FrameTicks(engine().time.deltaTime);
    if (Timer < 0) engine().app.Quit();
}

}  // namespace vr
