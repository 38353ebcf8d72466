#pragma once
// Audio's per-scene side: the scene's live sound sources (each joins when it becomes live and
// leaves when it stops) and the sounds placed in the world by AudioSource::PlayClipAtPoint.
// After the Update hooks it drops what has ended and, when the game has a sound device, brings
// the device in line.
//
// Headless runs (sim, tests) have no device: sound timing runs all the same, nothing is heard.

#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/scene/SceneSystem.h"

namespace vr {

class AudioSystem;
class Engine;
class Registry;

// Plays the scene's sounds on a device (OpenAL).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Brings the device in line with the sources and point sounds of `system`.
    virtual void Sync(AudioSystem& system) = 0;
    // Stops everything (the scene is ending).
    virtual void StopAll() = 0;
};

// What audio keeps for the whole run (Engine::Keep): the sound device when the game has one.
struct AudioRuntime {
    AudioOutput* output = nullptr;  // null: sounds are timed but not heard
};
AudioRuntime& Audio(Engine& engine);

class AudioSystem : public SceneSystem {
public:
    using SceneSystem::SceneSystem;

    SystemList<AudioSource> sources;
    // Sounds placed in the world by AudioSource::PlayClipAtPoint.
    struct PointSound {
        AudioSource::Voice voice;
        Vec3 position;
        unsigned serial = 0;  // tells two sounds of one clip begun at one moment apart
    };
    std::vector<PointSound> pointSounds;

    void AfterUpdate(float dt) override;
    void OnSceneEnd() override;

    // The system of `scene`, or null (the template store has none).
    static AudioSystem* Of(Scene& scene);
};

// AudioSource.
void RegisterAudioComponents(Registry& registry);
// An AudioSystem for every scene `engine` loads.
void RegisterAudioSystems(Engine& engine);

}  // namespace vr
