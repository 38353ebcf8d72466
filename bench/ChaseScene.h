#pragma once
// The chase: the scene our frame costs are measured on, side by side with other engines doing
// the same work. bench/content/scenes/Chase.json holds the stage: a 100 x 100 m ground, the
// player carried round a circle of 8 m at 0.2 rad/s (gaze turning at 0.6 rad/s, its gun's 30 m
// ray cast every frame) and eight 6 x 4 x 6 m trigger volumes 20 m out. The horde is added by
// ChaseSceneText: N copies of a template at seeded random places on the ground.
//
// Two hordes:
//   - the game's own templates/Zombie.json (ragdoll, animator, sound, the Zombie component:
//     destination every 2 s, a 2 m sight ray every frame, attacks once it sees the player);
//   - templates/Chaser.json of bench/content: a capsule with an agent and a Chaser, which does
//     what the other engines' enemies do and nothing else (below).

#include <filesystem>
#include <memory>
#include <string>

#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"

namespace vr::bench {

// The bare chaser: every 2 s (its first time drawn at random) it sends its agent to the player's
// position; every frame it casts its 2 m sight ray; within 1.5 m of the player it is put back on
// the ground's edge, 45 m from the centre, and sent to the player again.
class Chaser : public Component {
    VR_COMPONENT(Chaser)
public:
    float repathPeriod = 2;
    float rayDistance = 2;
    float catchDistance = 1.5f;
    float edgeRadius = 45;
    int rayHits = 0;  // sight rays that met something

    void Start() override;
    void Update() override;

private:
    void Chase();
    Ref<GameObject> player_;
    float timer_ = 0;
};

// Registers the game's components and the Chaser (once per process).
void RegisterBenchComponents();

// bench/content ($VR_BENCH_CONTENT when set), mounted over the game's content (or
// $VRSHOOTER_ASSETS) by MakeBenchEngine, so that a build of another version can run this scene.
std::filesystem::path BenchContent();

// The chase scene with `enemies` copies of `enemyTemplate` ("templates/Zombie.json" or
// "templates/Chaser.json") placed uniformly at random on [-48, 48]² with random headings.
std::string ChaseSceneText(int enemies, const std::string& enemyTemplate, uint32_t seed = 1);

// A headless engine on the game's content with bench/content mounted, no log output and its
// settings in memory; `dataDir` receives what it writes (the navigation cache among them).
std::unique_ptr<Engine> MakeBenchEngine(const std::filesystem::path& dataDir);

// Loads `sceneText` (written to `dataDir`/Chase.json) into `engine`. False when it was refused.
bool LoadSceneText(Engine& engine, const std::filesystem::path& dataDir, const std::string& sceneText);

// A scratch folder for one benchmark, removed with the object.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    std::filesystem::path path;
};

}  // namespace vr::bench
