/*
 * Runs a visible countdown: Update lowers Timer, writes it to the text and requests the next scene
 * when it runs out. SetTimer_fuc refills the same Timer, so a call in mid-count prolongs the wait.
 */
#include "flow/Dorvin_Load_Scene.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/TextAccess.h"

namespace vr {

void Dorvin_Load_Scene::Describe(TypeBuilder<Dorvin_Load_Scene>& t) {
    t.Field("Timer", &Dorvin_Load_Scene::Timer, "frames left until scene number 1 of the build list loads");
    t.Field("SetTimer", &Dorvin_Load_Scene::SetTimer, "frames that SetTimer_fuc puts back into Timer");
    t.Field("SceneName", &Dorvin_Load_Scene::SceneName, "label shown in front of the count (empty: \"ActionScene\")");
    t.Field("View_Timer", &Dorvin_Load_Scene::View_Timer, "object whose 3D text shows the label and the count");
    t.Op("SetTimer_fuc", &Dorvin_Load_Scene::SetTimer_fuc);
}

int Dorvin_Load_Scene::SetTimer_fuc() {
    Timer = SetTimer;
    return Timer;
}

void Dorvin_Load_Scene::Start() {
    if (SceneName.empty()) SceneName = "ActionScene";
}

void Dorvin_Load_Scene::Update() {
    Timer -= FrameTicks(engine().time.deltaTime);
    TextOf(*View_Timer) = SceneName + "  ...  " + std::to_string(Timer);
    // The test includes 0, so a Timer of 3 shows 2, 1 and 0, and the load is requested in the
    // frame that shows 0.
    if (Timer <= 0) engine().LoadScene(1);
}

}  // namespace vr
