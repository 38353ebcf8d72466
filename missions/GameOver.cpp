/*
 * Ends a mission as won: the trigger handler turns on the end camera, schedules the scene change
 * and fills the end screen, and SceneWin later loads the scene.
 */
#include "missions/GameOver.h"

#include "missions/HudText.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace vr {

void GameOver::Describe(TypeBuilder<GameOver>& t) {
    t.Field("UI_canvas", &GameOver::UI_canvas, "the display (object with a _UI) whose counts the end screen reports");
    t.Field("Verto", &GameOver::Verto, "the helicopter, removed at once when the mission is won; may be empty");
    t.Field("TheEndDotCamera", &GameOver::TheEndDotCamera, "object with the end-of-mission camera, switched on on arrival");
    t.Field("StringValue", &GameOver::StringValue, "object with the 3D text for the end message");
    t.Field("D_point", &GameOver::D_point, "object with the 3D text for the final destruction count");
    t.Field("P_point", &GameOver::P_point, "object with the 3D text for the final point count");
    t.Op("SceneWin", &GameOver::SceneWin);
}

void GameOver::OnTriggerStay(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    SwitchOnCamera(TheEndDotCamera);
    // Stands before the texts: ShowText throws on a missing text object, and the win scene still
    // loads then, though the helicopter's removal is skipped.
    Invoke("SceneWin", 5);
    // Repeated while the player stays, so a point count that is still climbing keeps moving on the
    // end screen.
    ShowEndTexts(StringValue, "Mission complete", UI_canvas, D_point, P_point);
    scene().Destroy(Verto.TryGet());
}

void GameOver::SceneWin() { engine().LoadScene("Win"); }

}  // namespace vr
