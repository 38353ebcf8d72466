#pragma once
// The finish volume of a mission (a trigger collider on the same object). On every physics step
// while the player's body (tag "Player") stays in it: the end-of-mission camera goes on,
// "SceneWin" is scheduled 5 s later, the end screen shows "Mission complete" with the counts of
// the display `UI_canvas`, and the helicopter `Verto` is removed. The first "SceneWin", 5 s
// after arrival, loads "Win"; leaving the volume does not cancel it.

#include "missions/HeadUpDisplay.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class GameOver : public Component {
    VR_COMPONENT(GameOver)
public:
    Ref<HeadUpDisplay> UI_canvas;    // the display whose counts are reported
    Ref<GameObject> Verto;           // the helicopter, removed at once on arrival (may be empty)
    Ref<GameObject> TheEndDotCamera; // object with the end-of-mission camera
    Ref<GameObject> StringValue;     // 3D text for the end message
    Ref<GameObject> D_point;         // 3D text for the final destruction count
    Ref<GameObject> P_point;         // 3D text for the final point count

    void OnTriggerStay(Collider& other) override;

private:
    void SceneWin();
};

}  // namespace vr
