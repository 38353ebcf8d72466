/*
 * Keeps the mission's health, point and destruction counters and writes them to 3D texts. An award
 * through fuc_point moves the target, and Update then walks the shown count up to it, while health
 * and destruction changes are written at once. HP_fall also starts the failure sequence, which
 * ends in SceneFail. ShowEndTexts reads the same counters for both the lost and the won ending.
 * Start zeroes both counts, so destruction added before it is lost.
 */
#include "missions/HeadUpDisplay.h"

#include <algorithm>
#include <string>

#include "missions/HudText.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void HeadUpDisplay::Describe(TypeBuilder<HeadUpDisplay>& t) {
    t.Field("HP", &HeadUpDisplay::HP, "health shown on the display; multiplied by the stored difficulty at start");
    t.Field("HP_mesh", &HeadUpDisplay::HP_mesh, "object with the 3D text that shows \"HP: \" and the health");
    t.Field("point", &HeadUpDisplay::point, "the point count shown; climbs toward point_stage in steps of 15");
    t.Field("point_get", &HeadUpDisplay::point_get, "set to 0 at start; not used");
    t.Field("point_stage", &HeadUpDisplay::point_stage, "the target of the climbing point count");
    t.Field("destruction_point", &HeadUpDisplay::destruction_point, "the destruction count");
    t.Field("destruction_point_get", &HeadUpDisplay::destruction_point_get, "set to 0 at start; not used");
    t.Field("PT_TextBox", &HeadUpDisplay::PT_TextBox, "object with the 3D text that shows \"Point: \" and the count");
    t.Field("D_TextBox", &HeadUpDisplay::D_TextBox, "object with the 3D text that shows \"Destruction: \" and the count");
    t.Field("Timer", &HeadUpDisplay::Timer, "frames left before the next step of the point count");
    t.Field("SetTimer", &HeadUpDisplay::SetTimer, "frames Timer starts again at after each step");
    t.Field("UI_canvas", &HeadUpDisplay::UI_canvas, "the display (object with a _UI) whose counts the failure screen reports");
    t.Field("Verto", &HeadUpDisplay::Verto, "the helicopter, removed 6 s after the mission fails; may be empty");
    t.Field("TheEndDotCamera", &HeadUpDisplay::TheEndDotCamera, "object with the end-of-mission camera, switched on when the mission fails");
    t.Field("StringValue", &HeadUpDisplay::StringValue, "object with the 3D text for the end message");
    t.Field("D_point", &HeadUpDisplay::D_point, "object with the 3D text for the final destruction count");
    t.Field("P_point", &HeadUpDisplay::P_point, "object with the 3D text for the final point count");
    t.Op("HP_fall", &HeadUpDisplay::HP_fall);
    t.Op("fuc_point", &HeadUpDisplay::fuc_point);
    t.Op("fuc_destruction_point", &HeadUpDisplay::fuc_destruction_point);
    t.Op("SceneFail", &HeadUpDisplay::SceneFail);
}

static std::string HpText(int hp) { return "HP: " + std::to_string(hp); }

void HeadUpDisplay::Start() {
    Settings& settings = engine().settings();
    if (settings.HasKey("Difficulty")) {
        // In double, then to float, then truncated: 150 x 0.75 gives 112.
        HP = static_cast<int>(static_cast<float>(static_cast<double>(HP) * settings.GetFloat("Difficulty")));
        ShowText(HP_mesh, HpText(HP));
    }
    // point_stage is left alone here, so a target set in the content is climbed to from 0.
    point = 0;
    point_get = 0;
    destruction_point = 0;
    destruction_point_get = 0;
    // Silent until the first hit: HP_fall switches the source on before it plays it.
    RequireComponent<AudioSource>(gameObject()).SetEnabled(false);
    ShowText(HP_mesh, HpText(HP));
}

void HeadUpDisplay::Update() {
    Timer -= FrameTicks(engine().time.deltaTime);
    // With Timer and SetTimer at 1 and one tick a frame, Timer goes 1, 0, -1, and the step falls
    // on the second frame.
    if (Timer >= 0) return;
    // Equality still steps, so the count ends above the target: with 115 it goes 105, 120 and
    // stops; with 120 it goes on to 135.
    if (point <= point_stage) {
        point += 15;
        if (first) first = false;
        else ShowText(PT_TextBox, "Point: " + std::to_string(point));
    }
    Timer = SetTimer;
}

void HeadUpDisplay::HP_fall() {
    HP -= 25;
    ShowText(HP_mesh, HpText(HP));
    AudioSource& hurt = RequireComponent<AudioSource>(gameObject());
    hurt.SetEnabled(true);
    hurt.Play();
    // Exactly 0 does not fail the mission: from 150, six hits leave 0 and the seventh gives -25
    // and goes on to the failure sequence.
    if (HP >= 0) return;
    SwitchOnCamera(TheEndDotCamera);
    // Scheduled ahead of the end texts, so that a missing one, which makes ShowText throw, cannot
    // keep the scene from changing.
    Invoke("SceneFail", 5);
    ShowEndTexts(StringValue, "Mission failed", UI_canvas, D_point, P_point);
    // On-foot missions have no helicopter.
    scene().Destroy(Verto.TryGet(), 6);
}

// With target 115 and 60 shown, an award of 100 gives 215; once the count rests at 120, it gives
// 220.
void HeadUpDisplay::fuc_point(int points) { point_stage = std::max(point_stage, point) + points; }

void HeadUpDisplay::fuc_destruction_point(int count) {
    destruction_point += count;
    ShowText(D_TextBox, "Destruction: " + std::to_string(destruction_point));
}

void HeadUpDisplay::SceneFail() { engine().LoadScene("Death"); }

void ShowEndTexts(const Ref<GameObject>& message, std::string_view text, const Ref<HeadUpDisplay>& canvas,
                  const Ref<GameObject>& destructionText, const Ref<GameObject>& pointText) {
    ShowText(message, text);
    ShowText(destructionText, "Destruction: " + std::to_string(canvas->destruction_point));
    // The shown count, not the target: an award still climbing is reported as far as it has got.
    ShowText(pointText, "Point: " + std::to_string(canvas->point));
}

}  // namespace vr
