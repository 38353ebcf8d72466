/*
 * Builds the content and scene text that the ground enemy tests load, and reads back the results
 * they check. WriteEnemyContent has to run first, because the scenes name templates, animators and
 * sounds that it puts into the engine's asset directory. PlayerAt and EnemyAt each return one JSON
 * object; the caller joins them with commas and hands them to EnemyScene, which adds the ground
 * and settings. The finished text goes to the engine directly or through LoadWithoutRegeneration.
 * Nothing is kept here between calls: the state lives in the TestEngine passed in.
 */
#include "tests/enemies/EnemyScenes.h"

#include <filesystem>

namespace vr::test {

namespace {

// Stage 0 idle, 1 running, 2 attacking, 3 dead; no tracks (nothing here looks at the pose).
constexpr const char* kAnimator = R"({
  "parameters": {"Stage": {"type": "int", "default": 0}},
  "defaultState": "Idle",
  "states": {"Idle": {"tracks": []}, "Run": {"tracks": []}, "Attack": {"tracks": []}, "Dead": {"tracks": []}},
  "transitions": [
    {"from": "Any", "to": "Idle", "when": [{"param": "Stage", "equals": 0}]},
    {"from": "Any", "to": "Run", "when": [{"param": "Stage", "equals": 1}]},
    {"from": "Any", "to": "Attack", "when": [{"param": "Stage", "equals": 2}]},
    {"from": "Any", "to": "Dead", "when": [{"param": "Stage", "equals": 3}]}]})";

// The parts every enemy's object carries; `extra` adds components, `children` child objects.
std::string EnemyTemplate(const std::string& kind, const std::string& fields, const std::string& extra,
                          const std::string& children) {
    // The placeholders are numbered because `children` and `extra` are passed to the format in the
    // opposite order to the parameters: {2} is the children, {3} the extra components. `fields`,
    // `extra` and `children` each follow an existing entry, so each must be empty or begin with a
    // comma. The box is 1.9 high with its centre at 0.95, which puts its bottom at the object's
    // origin, on the ground.
    return fmt::format(R"({{"object": {{"name": "{0}", "tag": "goal", "layer": 11, "components": [
        {{"type": "BoxCollider", "fields": {{"size": [0.7, 1.9, 0.5], "center": [0, 0.95, 0]}}}},
        {{"type": "NavMeshAgent", "fields": {{"speed": 1.5, "radius": 0.4, "height": 1.9}}}},
        {{"type": "Animator", "fields": {{"controller": "animators/enemy.json"}}}},
        {{"type": "AudioSource", "fields": {{"playOnAwake": false}}}}{3},
        {{"type": "{0}", "fields": {{"hp": 30, "psBlood": "{0}/Blood", "audioShot": "sounds/attack.wav",
          "audioRun": "sounds/run.wav", "audioDeath": "sounds/death.wav"{1}}}}}],
      "children": [
        {{"name": "Blood", "position": [0, 1.3, 0], "components": [
          {{"type": "ParticleSystem", "fields": {{"playOnAwake": false, "burst": 5, "duration": 0.1}}}}]}}{2}]}}}})",
                       kind, fields, children, extra);
}

// Hips and head: two bodies joined, on layer 9 (no ray of the game sees them).
constexpr const char* kRagdoll = R"(,
    {"name": "Hips", "layer": 9, "position": [0, 0.95, 0], "components": [
      {"type": "BoxCollider", "fields": {"size": [0.4, 0.3, 0.3]}}, {"type": "Rigidbody", "fields": {"mass": 15}}],
     "children": [{"name": "Head", "layer": 9, "position": [0, 0.7, 0], "components": [
      {"type": "SphereCollider", "fields": {"radius": 0.15}}, {"type": "Rigidbody", "fields": {"mass": 5}}]}]})";

// `from` is relative to the source assets, `to` to the engine's own asset directory. Overwriting
// lets the content be written twice; a missing source file throws and so ends the test.
void CopySound(TestEngine& t, const char* from, const char* to) {
    const std::filesystem::path target = t.assetsDir() / to;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::filesystem::path(VR_SOURCE_ASSETS) / from, target,
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

void WriteEnemyContent(TestEngine& t) {
    t.WriteAsset("animators/enemy.json", kAnimator);
    t.WriteAsset("animators/enemy_fast.json", kAnimator);
    CopySound(t, "sounds/zombie_attack.wav", "sounds/attack.wav");
    CopySound(t, "sounds/run.wav", "sounds/run.wav");
    CopySound(t, "sounds/zombie_death.wav", "sounds/death.wav");
    const std::string obstacle = R"(, {"type": "NavMeshObstacle", "fields": {"shape": "Capsule", "radius": 0.4, "height": 1.9}})";
    t.WriteTemplate("templates/Zombie.json",
                    EnemyTemplate("Zombie", R"(, "animatorControllers": ["animators/enemy.json"])", obstacle, kRagdoll));
    // The muzzle flash is one more child behind the ragdoll. The std::string is needed because two
    // character pointers cannot be added.
    t.WriteTemplate("templates/Swat.json",
                    EnemyTemplate("Swat", R"(, "psShot": "Swat/Flash")", obstacle,
                                  std::string(kRagdoll) + R"(, {"name": "Flash", "position": [0.2, 1.4, 0.5], "components": [
                                      {"type": "ParticleSystem", "fields": {"playOnAwake": false, "burst": 5, "duration": 0.1}}]})"));
    // No ragdoll and no obstacle here, but a trigger sphere around the body.
    t.WriteTemplate("templates/SmartZombie.json",
                    EnemyTemplate("SmartZombie", "",
                                  R"(, {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 1.2, "center": [0, 1, 0]}})", ""));
    t.WriteTemplate("templates/EnemyMob.json", EnemyTemplate("EnemyMob", "", "", ""));
}

std::string PlayerAt(const std::string& position, float hp) {
    // `position` is inserted unquoted, so it must be the text of a JSON array such as "[0, 0,
    // 1.6]". The capsule is 2 high with its centre at 1, so the position is that of the feet.
    return fmt::format(R"({{"name": "Player", "tag": "Player", "layer": 11, "position": {}, "components": [
        {{"type": "CapsuleCollider", "fields": {{"radius": 0.4, "height": 2, "center": [0, 1, 0]}}}},
        {{"type": "PlayerController", "fields": {{"hp": {}, "cameraCanvasBloodHP": "Player/Blood"}}}}],
      "children": [{{"name": "Blood", "components": [{{"type": "MeshRenderer", "fields": {{"mesh": "Quad"}}}}]}}]}})",
                       position, hp);
}

std::string EnemyAt(const std::string& kind, const std::string& name, const std::string& position, float yaw,
                    const std::string& fields) {
    // `kind` names both the template file and the component to override, so the two must match. In
    // the last part the doubled braces print one brace each around `fields`: `"runSound": 5`
    // becomes `{"runSound": 5}`, and an empty string leaves an empty object that overrides
    // nothing.
    return fmt::format(R"({{"template": "templates/{}.json", "name": "{}", "position": {}, "rotation": [0, {}, 0],
        "overrides": [{{"path": "", "component": "{}", "fields": {{{}}}}}]}})",
                       kind, name, position, yaw, kind, fields);
}

std::string EnemyScene(const std::string& objects, bool navmesh) {
    // The ground is 1 thick and centred at -0.5, so its top lies at y = 0, where players and
    // enemies are placed. A bool formats as true or false, which is valid JSON as it stands.
    return fmt::format(R"({{"settings": {{"navigation": {{"walkableLayers": 1, "build": {}}}}}, "objects": [
        {{"name": "Ground", "position": [0, -0.5, 0], "scale": [30, 1, 30], "components": [{{"type": "BoxCollider"}}]}},
        {}]}})",
                       navmesh, objects);
}

bool LoadWithoutRegeneration(TestEngine& t, const std::string& json) {
    if (!t.LoadScene(json)) return false;
    // The frame comes before the cancel so that the player's start has run and the repeating call
    // exists to be cancelled. Callers counting time from the load have to allow for this frame.
    t.Run(1, kEnemyDt);
    if (auto* player = t.Get<PlayerController>("Player")) player->CancelInvoke("Regeneration");
    return true;
}

// Needs a live object named "Player" with a PlayerController, as the pointer is used unchecked.
float PlayerHealth(TestEngine& t) { return t.Get<PlayerController>("Player")->health().GetHp(); }

int Stage(TestEngine& t, const std::string& name) { return t.Get<Animator>(name)->GetInteger("Stage"); }

}  // namespace vr::test
