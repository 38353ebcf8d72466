#include "platform/audio/AudioSystem.h"

#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

AudioRuntime& Audio(Engine& engine) { return engine.Keep<AudioRuntime>(); }

AudioSystem* AudioSystem::Of(Scene& scene) { return scene.GetSystem<AudioSystem>(); }

void AudioSystem::AfterUpdate(float dt) {
    // Playing or not is computed from the clock whenever asked; this only drops what has ended.
    Engine& engine = scene().engine();
    const double now = engine.time.time;
    if (AudioOutput* out = Audio(engine).output) out->Sync(*this);
    // A horde's sources lie all over memory and most are silent: the walk waits mostly for each
    // one to be fetched, so it asks for the source a few places ahead.
    constexpr size_t kSourceAhead = 8;
    const auto& members = sources.members();
    for (size_t i = 0; i < members.size(); ++i) {
        if (i + kSourceAhead < members.size()) members[i + kSourceAhead]->PrefetchExpire();
        members[i]->Expire(now);
    }
    std::erase_if(pointSounds, [now](const PointSound& s) {
        return !s.voice.clip || now - s.voice.start >= s.voice.clip->length();
    });
}

void AudioSystem::OnSceneEnd() {
    if (AudioOutput* out = Audio(scene().engine()).output) out->StopAll();
    pointSounds.clear();
}

void RegisterAudioComponents(Registry& registry) { registry.Add<AudioSource>(); }

void RegisterAudioSystems(Engine& engine) {
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<AudioSystem>(scene); });
}

}  // namespace vr
