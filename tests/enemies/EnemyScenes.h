#pragma once
// Small scenes for the ground enemy tests: a flat ground with a navigation mesh, the player
// with its blood overlay, and one small template per enemy (the parts its start, attack and
// death use, with a two-bone ragdoll for Zombie and Swat).

#include <string>

#include <fmt/format.h>

#include "core/PlayerController.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/scene/Engine.h"
#include "tests/support/TestEngine.h"

namespace vr::test {

// A frame time that adds up exactly in floats: 64 frames are one second.
inline constexpr float kEnemyDt = 1.0f / 64.0f;
inline constexpr int kFramesPerSecond = 64;

// Writes the animators, sounds and enemy templates the scenes below use.
void WriteEnemyContent(TestEngine& t);

// The player at `position` with `hp` health (capsule on layer 11, tag "Player").
std::string PlayerAt(const std::string& position, float hp = 100);

// A copy of templates/<kind>.json named `name` at `position`, turned by `yaw` degrees (0 faces
// +Z), with `fields` (a JSON object's inside) set on its enemy component.
std::string EnemyAt(const std::string& kind, const std::string& name, const std::string& position, float yaw = 0,
                    const std::string& fields = "");

// A scene of `objects` (JSON objects separated by commas) on a 30 x 30 ground. With `navmesh`
// false no mesh is built, so agents never move (a way to hold an enemy still).
std::string EnemyScene(const std::string& objects, bool navmesh = true);

// Loads `json`, runs one frame and stops the player's regeneration, so that the player's
// health changes only by attacks. False when the scene did not load.
bool LoadWithoutRegeneration(TestEngine& t, const std::string& json);

// The player's current health.
float PlayerHealth(TestEngine& t);

// The "Stage" parameter of the animator on `name`.
int Stage(TestEngine& t, const std::string& name);

}  // namespace vr::test
