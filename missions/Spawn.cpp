/*
 * Makes timed copies of a template in runs: Create arms a run, and Update counts it down, copies
 * and finally closes it. A run closes on the expiry after its last copy, when NumMob is already 0.
 */
#include "missions/Spawn.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace vr {

void Spawn::Describe(TypeBuilder<Spawn>& t) {
    t.Field("mob", &Spawn::mob, "the enemy template copied at the spawner's position and rotation");
    t.Field("timer", &Spawn::timer, "seconds left before the next copy while the spawner runs");
    t.Field("setTimer", &Spawn::setTimer, "seconds between copies, and from the last copy to the end of the run");
    t.Field("NumMob", &Spawn::NumMob, "copies left in the current run; its designer value is the copies per run");
    t.Field("spawnStage", &Spawn::spawnStage, "true while the spawner runs; true in the content starts it on its own");
    t.Field("destroySpawnBefore", &Spawn::destroySpawnBefore, "true: the spawner removes its own object when a run ends");
    t.Op("Create", &Spawn::Create);
    t.Op("SetDestroySpawnBefore", &Spawn::SetDestroySpawnBefore);
}

// Create refills NumMob from this value, so a Create before Start would set the count to 0 and its
// run would end without a copy.
void Spawn::Start() { numMobMemory = NumMob; }

void Spawn::Create() {
    spawnStage = true;
    timer = setTimer;
    NumMob = numMobMemory;
}

void Spawn::SetDestroySpawnBefore(bool stage) { destroySpawnBefore = stage; }

void Spawn::Update() {
    if (!spawnStage) return;
    timer -= engine().time.deltaTime;
    if (timer >= 0) return;
    if (NumMob >= 1) {
        const GameObject& self = gameObject();
        scene().Instantiate(*mob, self.position(), self.rotation());
        // With setTimer 2 and NumMob 3, Create leads to copies at about 2, 4 and 6 s and the end
        // of the run at about 8 s.
        timer = setTimer;
        --NumMob;
    } else {
        spawnStage = false;
        if (destroySpawnBefore) scene().Destroy(&gameObject());
    }
}

}  // namespace vr
