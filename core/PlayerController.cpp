#include "core/PlayerController.h"

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace vr {

void PlayerController::Describe(TypeBuilder<PlayerController>& t) {
    t.Field("hp", &PlayerController::hp, "starting health, hit points, times the stored \"Difficulty\"; while playing, a copy of the health at the last hit or heal (the live value is \"health\")").Mirrors("health");
    t.Field("cameraCanvasBloodHP", &PlayerController::cameraCanvasBloodHP, "the blood overlay in front of the head camera: its MeshRenderer colour becomes (k, 0, 0, k), k the share of health lost").Required();
    t.Live("health", [](PlayerController& p) { return p.started() ? p.health().GetHp() : p.hp; },
           [](PlayerController& p, float health) { p.SetHealth(health); },
           "health now, hit points (the health record; set it to put the player at that health)");
    t.Op("Damage", &PlayerController::Damage);
    t.Op("Death", &PlayerController::Death);
    t.Op("Regeneration", &PlayerController::Regeneration);
    t.Op("ViewDamage", &PlayerController::ViewDamage);
}

void PlayerController::Start() {
    Settings& settings = engine().settings();
    if (settings.HasKey("Difficulty")) hp *= settings.GetFloat("Difficulty");
    hpObj = Hp(hp);
    hpMade = true;
    ViewDamage();
    InvokeRepeating("Regeneration", 1.0f, 4.0f);
}

void PlayerController::Damage(float dam) {
    RequireHealth();
    hpObj.SetDamage(dam);
    engine().log.Info(fmt::format("Player hit for {:g}: health {:g} of {:g}", dam, hpObj.GetHp(), hpObj.GetStartHp()));
    Death(true);
    ViewDamage();
}

void PlayerController::Death(bool checkHp) {
    // The record, not the `hp` mirror: the mirror is refreshed only after this test, and the hit
    // that empties the record must be the one that kills.
    if (checkHp) RequireHealth();
    if (!checkHp || hpObj.GetHp() == 0.0f) engine().LoadScene("Death");
}

void PlayerController::SetHealth(float health) {
    RequireHealth();
    const float now = hpObj.GetHp();
    if (health < now) hpObj.SetDamage(now - health);
    else hpObj.AddHp(health - now);
    ViewDamage();
}

void PlayerController::RequireHealth() const {
    // Before its start the player has no record yet; an empty one would read as dead.
    if (!hpMade)
        throw MissingReference("the player '" + gameObject().name + "' has not started: it has no health yet", true);
}

void PlayerController::Regeneration() {
    const float startHp = hpObj.GetStartHp();
    const float r = startHp > 0.0f ? hp / startHp : 0.0f;
    const float amount = r > 0.0f ? 0.9f * startHp * r : 0.9f * startHp * 0.1f;
    hpObj.AddHp(amount);
    ViewDamage();
}

void PlayerController::ViewDamage() {
    hp = hpObj.GetHp();
    const float startHp = hpObj.GetStartHp();
    // A player made with no health at all shows the full tint rather than a colour of NaNs.
    const float k = startHp > 0.0f ? 1.0f - hp / startHp : 1.0f;
    auto* renderer = cameraCanvasBloodHP->GetComponent<MeshRenderer>();
    if (!renderer)
        throw MissingReference("the blood overlay '" + cameraCanvasBloodHP->name + "' has no MeshRenderer");
    renderer->SetColor(Color{1, 0, 0, 1} * k);
}

}  // namespace vr
