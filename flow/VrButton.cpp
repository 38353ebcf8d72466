/*
 * Turns a held gaze into a button press. The trigger events switch the count on and off, Update
 * runs it down and shows the progress, and Fire acts once it passes 0. Timer and ON_Timer carry
 * the state between them, and leaving the volume refills Timer, so a broken gaze starts over.
 */
#include "flow/VrButton.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/view/Gaze.h"
#include "platform/ui/TextAccess.h"

namespace vr {

void VrButton::Describe(TypeBuilder<VrButton>& t) {
    t.Field("Shere", &VrButton::Shere, "the button's sphere in the content; not read by the button");
    t.Field("NameScene", &VrButton::NameScene, "scene loaded when the button fires");
    t.Field("Text", &VrButton::Text, "object whose 3D text reads \"Loading\" when the button fires");
    t.Field("Timer", &VrButton::Timer, "frames of gaze left until the button fires");
    t.Field("SetTimer", &VrButton::SetTimer, "frames of gaze that fire the button, counted from the entry");
    t.Field("ON_Timer", &VrButton::ON_Timer, "internal: the gaze marker is in the volume and the count runs");
    t.Field("ExitApp", &VrButton::ExitApp, "true: firing quits the game");
    t.Field("backScene", &VrButton::backScene, "true: firing loads the stored \"LastScene\" when there is one");
    t.Field("needScene", &VrButton::needScene, "true: firing loads the stored \"NeedScene\" when there is one (wins over backScene)");
    t.Field("ps", &VrButton::ps, "particle effect that plays while the gaze marker is in the volume");
    t.Op("SetNameScene", &VrButton::SetNameScene);
    t.Op("SetTimer_fuc", &VrButton::SetTimer_fuc);
}

void VrButton::SetNameScene(std::string scene) { NameScene = std::move(scene); }

int VrButton::SetTimer_fuc() {
    Timer = SetTimer;
    return Timer;
}

void VrButton::Start() {
    // Overrides whatever the content stored: the count waits for an entry.
    ON_Timer = false;
    ps->Stop();
}

void VrButton::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "VR_goal") return;
    ps->Play();
    // Timer is not refilled here; the count goes on from what the content, the last exit or the
    // last firing left.
    ON_Timer = true;
}

void VrButton::OnTriggerExit(Collider& other) {
    if (other.gameObject().tag != "VR_goal") return;
    Timer = SetTimer;
    ps->Stop();
    ON_Timer = false;
}

void VrButton::Update() {
    if (!ON_Timer) return;
    Timer -= FrameTicks(engine().time.deltaTime);
    if (Timer < 0) return Fire();
    // The divisor is SetTimer + 1 because firing needs a value below 0. With SetTimer 99, a Timer
    // of 98 gives 1/100 and a Timer of 0 gives 99/100.
    if (GameObject* head = FindHeadCamera(scene()))
        ShowGazeProgress(*head, static_cast<float>(SetTimer - Timer) / static_cast<float>(SetTimer + 1));
}

void VrButton::Fire() {
    // Refilled first, so a gaze that stays on the button counts a full round again before the next
    // firing.
    Timer = SetTimer;
    // Quitting returns before Text and the settings are touched, so an exit button needs neither.
    if (ExitApp) {
        engine().app.Quit();
        return;
    }
    TextOf(*Text) = "Loading";
    Settings& settings = engine().settings();
    if (backScene && settings.HasKey("LastScene")) NameScene = settings.GetString("LastScene");
    // Read after "LastScene", so it overwrites that choice when both flags are set; with neither
    // key stored, NameScene stays as it was.
    if (needScene && settings.HasKey("NeedScene")) NameScene = settings.GetString("NeedScene");
    engine().LoadScene(NameScene);
}

}  // namespace vr
