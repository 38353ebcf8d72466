#pragma once
// A spawner: while it runs (`spawnStage`) it counts `timer` down by the frame time; each time the
// countdown falls below 0 it makes one copy of the template `mob` at its own position and
// rotation and starts the countdown again at `setTimer`, until `NumMob` copies are made. The
// countdown after the last copy ends the run; with `destroySpawnBefore` the spawner's object is
// then removed.
//
// A run started by Create (or a TriggerZone of kind Spawn) makes its first copy after `setTimer`
// seconds, then one every `setTimer` seconds (plus the overshoot of the frame that ends each
// interval), the designer's `NumMob` copies in all, and ends `setTimer` seconds after the last.
// A spawner set running in the content starts on its own, first copy after `timer` seconds. A
// restart during a run refills the count and resets the countdown.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Spawn : public Component {
    VR_COMPONENT(Spawn)
public:
    Ref<GameObject> mob;             // the enemy template copied
    float timer = 10;                // seconds left before the next copy while running
    float setTimer = 2;              // seconds between copies
    int NumMob = 1;                  // copies left in the current run
    bool spawnStage = false;         // true while the spawner runs
    bool destroySpawnBefore = true;  // remove the spawner's object when a run ends

    // Starts a run: running, countdown at setTimer, the designer's count of copies.
    void Create();
    void SetDestroySpawnBefore(bool stage);

    // The designer's NumMob, kept at start.
    int NumMobMemory() const { return numMobMemory; }

    void Start() override;
    void Update() override;

private:
    int numMobMemory = 0;
};

}  // namespace vr
