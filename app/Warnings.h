#pragma once
// Configuration warnings: what `vrshooter validate` can see in a scene that loads but will not
// play as its designer means it to. Each is one line naming the scene file, the object and the
// consequence:
//   - a player without a NavMeshObstacle in a scene whose enemies walk a navigation mesh (its
//     capsule is then built into the mesh as a fixed hole where it starts, left behind when the
//     player moves)
//   - an enemy whose sight ray (layer 11) can never meet the player: no object tagged "Player"
//     with a solid collider on layer 11
//   - a "goal" or "goalAnother" without a collider of its own on layer 11 (the gun cannot hit it)
//   - a reference by path where two objects share that path (the first one is taken)
//   - a required reference left empty (Zombie.psBlood: the hit fails before the death test)
//   - a number that is not finite
//   - a machine whose death runs its animation controller, with no Animator (it stays a target)

#include <string>
#include <vector>

namespace vr {

class Scene;

class GameObject;

// The warnings for `scene` (loaded, not yet running) read from `file`.
std::vector<std::string> ConfigurationWarnings(const Scene& scene, const std::string& file);

// The doubts about `object` and its tree that its components' types know: templates left empty
// (TypeBuilder::Template) and each type's own checks (TypeBuilder::Check).
void ComponentWarnings(const GameObject& object, const std::string& file, std::vector<std::string>& warnings);

}  // namespace vr
