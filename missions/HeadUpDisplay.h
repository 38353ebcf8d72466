#pragma once
// The head-up display of a mission (type "_UI" in scene files): its own health counter (apart
// from the player's health), a point count that climbs on screen in steps of 15 toward its
// target, a destruction count, and the "Mission failed" end sequence when its health falls below
// 0. It is the one object tagged "UI"; rockets and the helicopter hull call HP_fall, wrecked
// objects and AddPoint award points through fuc_point.
//
// The climb: `Timer` counts frames (FrameTicks); when it falls below 0 a step is due, `point`
// rises by 15 while it is at most `point_stage`, and `Timer` starts again at `SetTimer`. With the
// defaults a step is due every second frame. The very first step (from 0 to 15) is not shown,
// so the count on screen reads 0 until the first award. After fuc_point(n) the count stops at
// the first multiple of 15 above the target.
//
// Points are never lost: an award arriving while the count is still climbing adds to the target
// (the target becomes the larger of the old target and the count shown, plus the award), so two
// quick awards of 100 both count. A single award is the count shown plus the award.
//
// The display's own object carries an AudioSource with the hurt sound. Scheduled on itself by
// name: "SceneFail" (loads "Death"). Per frame: a few int operations; a text is rewritten only
// when the count steps.

#include <string_view>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class HeadUpDisplay : public Component {
public:
    static constexpr const char* kTypeName = "_UI";
    static void Describe(TypeBuilder<HeadUpDisplay>& t);

    int HP = 150;                  // health shown; scaled by the stored "Difficulty" at start
    Ref<GameObject> HP_mesh;       // 3D text "HP: <HP>"
    int point = 0;                 // the point count shown, climbing toward point_stage
    int point_get = 0;             // set to 0 at start; nothing reads it
    int point_stage = 0;           // the target of the climbing count
    int destruction_point = 0;     // the destruction count
    int destruction_point_get = 0; // set to 0 at start; nothing reads it
    Ref<GameObject> PT_TextBox;    // 3D text "Point: <point>"
    Ref<GameObject> D_TextBox;     // 3D text "Destruction: <destruction_point>"
    int Timer = 1;                 // frames left before the next step of the count
    int SetTimer = 1;              // what Timer starts again at after each step
    Ref<HeadUpDisplay> UI_canvas;  // the display whose counts the end screen reports (may be this one)
    Ref<GameObject> Verto;         // the helicopter, removed 6 s after a failure (may be empty)
    Ref<GameObject> TheEndDotCamera; // the end-of-mission camera, switched on by either end
    Ref<GameObject> StringValue;   // 3D text for the end message
    Ref<GameObject> D_point;       // 3D text for the final destruction count
    Ref<GameObject> P_point;       // 3D text for the final point count

    // true until the first step of the count has been taken (that step is not shown)
    bool first = true;

    // One hit of 25 health: the text, the hurt sound, and below 0 the failure sequence (again on
    // every further hit; the first scheduled "SceneFail" ends the scene 5 s later).
    void HP_fall();
    // Awards `points`: the target becomes max(point_stage, point) + points.
    void fuc_point(int points);
    // Adds to the destruction count and rewrites its text at once.
    void fuc_destruction_point(int count);

    void Start() override;
    void Update() override;

private:
    void SceneFail();
};

// The end screen shared by the failure sequence and the finish volume: the message, then the
// destruction and point counts of `canvas` as they stand now.
void ShowEndTexts(const Ref<GameObject>& message, std::string_view text, const Ref<HeadUpDisplay>& canvas,
                  const Ref<GameObject>& destructionText, const Ref<GameObject>& pointText);

}  // namespace vr
