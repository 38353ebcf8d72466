/*
 * Counts Timer down each frame and requests SceneName when it passes 0; SetTimer_fuc restarts the
 * wait.
 */
#include "flow/TimerScene.h"

#include "platform/scene/Engine.h"

namespace vr {

void TimerScene::Describe(TypeBuilder<TimerScene>& t) {
    t.Field("Timer", &TimerScene::Timer, "frames left; the scene loads once the count is below 0");
    t.Field("SetTimer", &TimerScene::SetTimer, "frames that SetTimer_fuc puts back into Timer");
    t.Field("SceneName", &TimerScene::SceneName, "scene loaded when the count runs out");
    t.Op("SetTimer_fuc", &TimerScene::SetTimer_fuc);
}

int TimerScene::SetTimer_fuc() {
    Timer = SetTimer;
    return Timer;
}

void TimerScene::Update() {
    Timer -= FrameTicks(engine().time.deltaTime);
    // 0 itself still waits: a Timer of 2 goes to 1, 0 and -1, and the load comes in the third
    // frame.
    if (Timer < 0) engine().LoadScene(SceneName);
}

}  // namespace vr
