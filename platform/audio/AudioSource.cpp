/*
 * Keeps one main voice and a list of one-shots, each a clip with the game time it began. Whether a
 * voice sounds is worked out from the clock on demand, so one that has ended may stay stored until
 * Expire drops it. OnEnable joins the scene's AudioSystem, whose walk calls Expire; OnDisable
 * stops the voices and leaves. Voices store their loudness unscaled, and the device output
 * multiplies in the source's volume.
 */
#include "platform/audio/AudioSource.h"

#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace vr {

// One-shots beyond this many at once replace the oldest (a runaway loop cannot pile them up).
static constexpr size_t kMaxOneShots = 32;

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip, "the sound it plays (a WAV file)");
    t.Field("loop", &AudioSource::loop, "play the clip over and over until stopped");
    t.Field("volume", &AudioSource::volume, "loudness, 0 (silent) to 1");
    t.Field("playOnAwake", &AudioSource::playOnAwake, "plays each time it is switched on");
    t.Field("spatialBlend", &AudioSource::spatialBlend, "1: placed at the object and fading with distance; 0: flat, the same everywhere");
    t.Field("maxDistance", &AudioSource::maxDistance, "metres at which a placed sound has faded out");
    t.Live("playing", [](AudioSource& a) { return a.isPlaying(); }, "a sound is playing now");
    t.Op("Play", &AudioSource::Play);
    t.Op("Stop", &AudioSource::Stop);
}

double AudioSource::Now() const { return engine().time.time; }

// A clip of no length never sounds, even looping, which keeps a zero out of the fmod in time().
// The 1e-9 absorbs rounding in the clock: a 0.5 s clip counts as ended at 0.4999999999 s.
static bool VoiceSounds(const AudioSource::Voice& v, double now) {
    if (!v.clip) return false;
    const double len = v.clip->length();
    if (len <= 0) return false;
    return v.loop || now - v.start < len - 1e-9;
}

void AudioSource::SyncLoop(double now) const {
    if (!mainActive_ || !main_.clip) return;
    const double len = main_.clip->length();
    if (len <= 0) return;
    if (main_.loop && !loop) {
        // Finish the round that is playing.
        const double rounds = std::floor((now - main_.start) / len);
        // Moving the start on by whole rounds leaves only the current one to run: a 2 s clip begun
        // at 10 and unlooped at 15 has 2 rounds behind it, so it now starts at 14 and ends at 16.
        if (rounds > 0) main_.start += rounds * len;
        main_.loop = false;
    } else if (!main_.loop && loop && now - main_.start < len) {
        // Only a clip still inside its length gets here, so setting `loop` late cannot revive one
        // that has ended.
        main_.loop = true;
    }
}

void AudioSource::Play() {
    // A switched-off source plays nothing, as its sound would have nowhere to go.
    if (!clip.ptr || !IsLive()) return;
    main_.clip = clip.ptr;
    main_.start = Now();
    main_.loop = loop;
    main_.volume = 1;
    mainActive_ = true;
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& sound, float volumeScale) { PlayOneShot(sound.ptr, volumeScale); }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& sound, float volumeScale) {
    if (!sound || !IsLive()) return;
    if (oneShots_.capacity() == 0) oneShots_.reserve(8);
    // New voices go to the back, so the front is the oldest.
    if (oneShots_.size() >= kMaxOneShots) oneShots_.erase(oneShots_.begin());
    oneShots_.push_back({sound, Now(), volumeScale, false, 0});
}

void AudioSource::Stop() {
    mainActive_ = false;
    main_.clip.reset();
    oneShots_.clear();
}

bool AudioSource::clipPlaying() const {
    const double now = Now();
    SyncLoop(now);
    return mainActive_ && VoiceSounds(main_, now);
}

bool AudioSource::isPlaying() const {
    if (clipPlaying()) return true;
    const double now = Now();
    for (const auto& v : oneShots_)
        if (VoiceSounds(v, now)) return true;
    return false;
}

float AudioSource::time() const {
    if (!clipPlaying()) return 0;
    const double elapsed = Now() - main_.start;
    const double len = main_.clip->length();
    // A 2 s loop begun at 10 is 1 s in at 15. clipPlaying has already ruled out a null clip and a
    // zero length.
    return static_cast<float>(main_.loop ? std::fmod(elapsed, len) : elapsed);
}

void AudioSource::Expire(double now) {
    // VoiceSounds reads the voice's own loop flag, so a change of `loop` has to reach it first.
    SyncLoop(now);
    if (mainActive_ && !VoiceSounds(main_, now)) {
        mainActive_ = false;
        main_.clip.reset();
    }
    std::erase_if(oneShots_, [now](const Voice& v) { return !VoiceSounds(v, now); });
}

void AudioSource::PlayClipAtPoint(Scene& scene, const Asset<AudioClip>& sound, const Vec3& position, float volume) {
    PlayClipAtPoint(scene, sound.ptr, position, volume);
}

void AudioSource::PlayClipAtPoint(Scene& scene, const std::shared_ptr<AudioClip>& sound, const Vec3& position, float volume) {
    if (!sound) return;
    auto* system = AudioSystem::Of(scene);
    if (!system) return;
    if (system->pointSounds.size() >= 256) system->pointSounds.erase(system->pointSounds.begin());
    // One counter serves all scenes; the output builds its keys for point sounds from it.
    static unsigned serial = 0;
    system->pointSounds.push_back({{sound, scene.engine().time.time, volume, false, 0}, position, ++serial});
}

void AudioSource::OnEnable() {
    JoinSystemList(this, &AudioSystem::sources);
    if (playOnAwake && clip.ptr) Play();
}

void AudioSource::OnDisable() {
    Stop();
    LeaveSystemList(this, &AudioSystem::sources);
}

void AudioSource::OnDestroy() { Stop(); }

}  // namespace vr
