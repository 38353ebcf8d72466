/*
 * Moves the player between scenes from three sides: a check at start, a trigger volume, and
 * operations called by name. The stored settings carry what must outlive a scene change, so each
 * value is written before the load that follows it.
 */
#include "flow/LoadScene.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/TextAccess.h"

namespace vr {

void LoadScene::Describe(TypeBuilder<LoadScene>& t) {
    t.Field("NameScene", &LoadScene::NameScene, "scene loaded while the player stays in this object's trigger volume");
    t.Field("redirectToGuide", &LoadScene::redirectToGuide, "true: the first start of the game opens the guide \"UiGuide\" once");
    t.Op("Load", &LoadScene::Load);
    t.Op("LoadScene_", &LoadScene::LoadScene_);
    t.Op("LoadScenePassword", &LoadScene::LoadScenePassword);
}

void LoadScene::Start() {
    if (!redirectToGuide) return;
    Settings& settings = engine().settings();
    // Only the key's presence counts, not its value: a stored 0 would also skip the guide.
    if (settings.HasKey("FirstStart")) return;
    settings.SetInt("FirstStart", 1);
    engine().LoadScene("UiGuide");
}

void LoadScene::OnTriggerStay(Collider& other) {
    // Colliders of objects with other tags pass through without effect.
    if (other.gameObject().tag == "Player") engine().LoadScene(NameScene);
}

void LoadScene::Load(std::string name) {
    // Stored first, so the scenes that follow can read the choice as soon as they start.
    engine().settings().SetString("NeedScene", name);
    engine().LoadScene("FirstLoad");
}

void LoadScene::LoadScene_(std::string name) { engine().LoadScene(name); }

void LoadScene::LoadScenePassword() {
    GameObject* field = scene().FindWithTag("goal_I");
    if (!field) return;
    const std::string* typed = FindText(*field);
    if (!typed) return;
    // Read at each call, so a newly stored password counts from the next attempt.
    const std::string password = engine().settings().GetString("MenuPassword", kDefaultMenuPassword);
    if (*typed == password) engine().LoadScene("UiMenu");
}

}  // namespace vr
